#pragma once
// Draws a list's names as a person reads them (displayName: a Shift-JIS name decoded, a byte that
// is neither UTF-8 nor Shift-JIS and a control character read \xNN).
// The items keep the names themselves, bytes and all, so whatever reads them back (paths built
// from the file list, the execution list's entries) gets the exact name.

#include <QStyledItemDelegate>

class QAbstractItemView;

class NameDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

// Gives the view a NameDelegate of its own.
void showNamesReadably(QAbstractItemView& view);
