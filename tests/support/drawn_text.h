#pragma once
// The text a list view draws for a row: its delegate's display text, which may differ from the
// item's own text (a file name is drawn with \xNN for a byte that is not UTF-8).

#include <QAbstractItemView>
#include <QLocale>
#include <QStyledItemDelegate>

inline QString drawnText(const QAbstractItemView& view, int row) {
    const QModelIndex index = view.model()->index(row, 0);
    const auto* delegate =
        qobject_cast<const QStyledItemDelegate*>(view.itemDelegateForIndex(index));
    return delegate ? delegate->displayText(index.data(), QLocale()) : index.data().toString();
}
