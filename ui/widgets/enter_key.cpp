#include "ui/widgets/enter_key.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

bool clickFocusedButton(QWidget& window, const QKeyEvent& event) {
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return false;
    QWidget* focus = window.focusWidget();
    auto* button = qobject_cast<QAbstractButton*>(focus);
    const bool pushed = qobject_cast<QPushButton*>(focus) || qobject_cast<QToolButton*>(focus);
    if (!pushed || !button->isEnabled() || !window.isAncestorOf(button)) return false;
    button->click();
    return true;
}
