#include "ui/widgets/footer_list.h"

#include "ui/widgets/fitted_label.h"
#include <QEvent>
#include <QScrollBar>

FooterList::FooterList(QWidget* parent) : QListWidget(parent), footer_(new FittedLabel(this)) {
    footer_->setObjectName(QStringLiteral("footer"));
    footer_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    footer_->setIndent(4);
    footer_->setAutoFillBackground(true);
    footer_->hide();
    footer_->installEventFilter(this);
    viewport()->installEventFilter(this);
}

int FooterList::footerHeight() const {
    return fontMetrics().height() + 4;
}

void FooterList::setFooter(const QStringList& forms, const QString& toolTip) {
    const bool shown = !forms.isEmpty();
    footer_->setForms(forms);
    if (!toolTip.isEmpty()) footer_->setToolTip(toolTip);
    setViewportMargins(0, 0, 0, shown ? footerHeight() : 0);
    footer_->setVisible(shown);
    placeFooter();
}

void FooterList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    placeFooter();
}

// Just under the entries, as wide as they are: a horizontal scroll bar stays below the line.
bool FooterList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeFooter();
    if (watched == footer_ && event->type() == QEvent::MouseButtonRelease && isEnabled())
        emit footerClicked();
    return QListWidget::eventFilter(watched, event);
}

void FooterList::placeFooter() {
    if (footer_->isHidden()) return;
    const QRect entries = viewport()->geometry();
    footer_->setGeometry(entries.left(), entries.bottom() + 1, entries.width(), footerHeight());
    footer_->raise();
}
