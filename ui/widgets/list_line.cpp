#include "ui/widgets/list_line.h"

#include "ui/widgets/twips.h"
#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>

int oneLineTwips(const QAbstractItemView* list) {
    QStyleOptionViewItem entry;
    entry.initFrom(list);
    entry.font = list->font();
    entry.fontMetrics = list->fontMetrics();
    entry.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    entry.text = QStringLiteral("Ag圧");
    entry.decorationSize = list->iconSize().isValid() ? list->iconSize() : QSize(16, 16);
    const int line =
        list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &entry, QSize(), list).height();
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    return pixelsToTwips(line + scrollBar + 2 * list->frameWidth(), list) + 1;
}
