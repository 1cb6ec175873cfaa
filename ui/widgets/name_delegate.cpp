#include "ui/widgets/name_delegate.h"

#include "util/file_name.h"
#include <QAbstractItemView>

// The name itself, not the base class's text: that has each newline made a line separator
// already, which would then read \u2028 instead of \x0A.
QString NameDelegate::displayText(const QVariant& value, const QLocale&) const {
    return displayName(value.toString());
}

void showNamesReadably(QAbstractItemView& view) {
    view.setItemDelegate(new NameDelegate(&view));
}
