#include "ui/widgets/fitted_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace {
// The steps a form is made smaller by.
constexpr qreal kStep = 0.25;
} // namespace

FittedLabel::FittedLabel(QWidget* parent) : QLabel(parent), shownFont_(font()) {
    setAlignment(Qt::AlignCenter);
}

void FittedLabel::setForms(const QStringList& forms) {
    forms_ = forms;
    setToolTip(forms_.isEmpty() ? QString() : forms_.front());
    fit();
}

void FittedLabel::setSmallestPointSize(qreal size) {
    smallest_ = size;
    fit();
}

void FittedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) fit();
}

void FittedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

// The text at the size fit() chose.
void FittedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(shownFont_);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          text(), foregroundRole());
}

void FittedLabel::fit() {
    const int room = contentsRect().width();
    for (const QString& form : std::as_const(forms_)) {
        for (QFont candidate = font();; candidate.setPointSizeF(candidate.pointSizeF() - kStep)) {
            if (QFontMetrics(candidate).horizontalAdvance(form) <= room) {
                shownFont_ = candidate;
                setText(form);
                return;
            }
            if (smallest_ <= 0 || candidate.pointSizeF() - kStep < smallest_) break;
        }
    }
    shownFont_ = font();
    setText(forms_.isEmpty() ? QString()
                             : fontMetrics().elidedText(forms_.back(), Qt::ElideRight, room));
}
