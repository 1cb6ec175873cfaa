#include "ui/main/log_list.h"

#include "check/log_model.h"
#include <QEvent>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {
constexpr int kFollowIntervalMs = 16;
}

// Every line as wide as the widest one measured.
class WidestLineDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int width = 0;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::max(size.width(), width));
        return size;
    }
};

LogList::LogList(LogModel& model, QWidget* parent)
    : QListView(parent), model_(model), delegate_(new WidestLineDelegate(this)) {
    setModel(&model_);
    setItemDelegate(delegate_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    followTimer_.setSingleShot(true);
    followTimer_.setInterval(kFollowIntervalMs);
    connect(&followTimer_, &QTimer::timeout, this, &LogList::follow);
    connect(&model_, &LogModel::selectedRowChanged, this, [this] {
        if (!followTimer_.isActive()) followTimer_.start();
    });
    connect(&model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { measure(first, last); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        delegate_->width = 0;
        widestRough_ = 0;
    });
}

void LogList::changeEvent(QEvent* event) {
    // Widths in another font: every line counts again.
    if (event->type() == QEvent::FontChange) {
        advances_.clear();
        widestRough_ = 0;
    }
    QListView::changeEvent(event);
}

int LogList::roughWidth(const QString& text) {
    int width = 0;
    for (const QChar c : text) {
        auto it = advances_.constFind(c.unicode());
        if (it == advances_.constEnd())
            it = advances_.insert(c.unicode(), fontMetrics().horizontalAdvance(c));
        width += *it;
    }
    return width;
}

// The text and the margins the style draws around an item's text. Shaping a line costs more than
// the check of a small archive, so only a line whose characters' advances add up to more than
// those of every line before it is measured; the others (the same texts again, and names that
// differ only in digits) cannot be much wider.
void LogList::measure(int first, int last) {
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    int widest = delegate_->width;
    for (int row = first; row <= last; ++row) {
        const QString& line = model_.line(row);
        const int rough = roughWidth(line);
        if (rough <= widestRough_) continue;
        widestRough_ = rough;
        widest = std::max(widest, fontMetrics().horizontalAdvance(line) + margins);
    }
    if (widest == delegate_->width) return;
    delegate_->width = widest;
    scheduleDelayedItemsLayout(); // the cached uniform size goes with the old width
}

void LogList::flush() {
    followTimer_.stop();
    follow();
}

void LogList::follow() {
    const int row = model_.selectedRow();
    if (row < 0) {
        clearSelection();
        return;
    }
    const QModelIndex index = model_.index(row);
    setCurrentIndex(index);
    scrollTo(index);
}
