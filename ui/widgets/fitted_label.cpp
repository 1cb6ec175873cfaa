#include "ui/widgets/fitted_label.h"

FittedLabel::FittedLabel(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
}

void FittedLabel::setForms(const QStringList& forms) {
    forms_ = forms;
    setToolTip(forms_.isEmpty() ? QString() : forms_.front());
    fit();
}

void FittedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void FittedLabel::fit() {
    const int room = contentsRect().width();
    for (const QString& form : forms_)
        if (fontMetrics().horizontalAdvance(form) <= room) {
            setText(form);
            return;
        }
    setText(forms_.isEmpty() ? QString()
                             : fontMetrics().elidedText(forms_.back(), Qt::ElideRight, room));
}
