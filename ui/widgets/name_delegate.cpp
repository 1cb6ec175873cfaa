#include "ui/widgets/name_delegate.h"

#include "util/file_name.h"
#include <QAbstractItemView>

QString NameDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    return displayName(QStyledItemDelegate::displayText(value, locale));
}

void showNamesReadably(QAbstractItemView& view) {
    view.setItemDelegate(new NameDelegate(&view));
}
