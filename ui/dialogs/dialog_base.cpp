#include "ui/dialogs/dialog_base.h"

#include "app/settings.h"
#include "app/settings_store.h"
#include "ui/widgets/enter_key.h"
#include "ui/widgets/help_viewer.h"
#include "ui/widgets/placement.h"
#include "ui/widgets/twips.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>

DialogBase::DialogBase(SettingsStore& store, WindowKeys keys, int helpContext, QWidget* parent)
    : QDialog(parent), store_(store), keys_(keys), helpContext_(helpContext) {
    // Modal to the main window only, so the help window stays usable while a dialog is up.
    setWindowModality(Qt::WindowModal);
}

DialogBase::~DialogBase() {
    if (shownOnce_) writePosition();
}

void DialogBase::showModal() {
    shownOnce_ = true;
    perShowSetup();
    exec();
}

void DialogBase::showModeless() {
    shownOnce_ = true;
    perShowSetup();
    show();
}

void DialogBase::restorePosition() {
    leftTwips_ = readInt(store_, keys_.left.toString(), kWindowPositionDefault);
    topTwips_ = readInt(store_, keys_.top.toString(), kWindowPositionDefault);
    if (!keys_.width.isEmpty())
        setClientTwips(readInt(store_, keys_.width.toString(), kWindowSizeDefault),
                       readInt(store_, keys_.height.toString(), kWindowSizeDefault));
    // As the main window: the frame's position, before the dialog is first shown, brought onto a
    // screen when it lies on none.
    const QPoint stored(twipsToPixels(leftTwips_, this), twipsToPixels(topTwips_, this));
    const QPoint placed = onScreen(stored, size());
    if (placed.x() != stored.x()) leftTwips_ = pixelsToTwips(placed.x(), this);
    if (placed.y() != stored.y()) topTwips_ = pixelsToTwips(placed.y(), this);
    move(placed);
}

void DialogBase::writePosition() {
    writeInt(store_, keys_.left.toString(), keptTwips(pos().x(), leftTwips_, this));
    writeInt(store_, keys_.top.toString(), keptTwips(pos().y(), topTwips_, this));
    if (keys_.width.isEmpty()) return;
    writeInt(store_, keys_.width.toString(), clientWidthTwips());
    writeInt(store_, keys_.height.toString(), clientHeightTwips());
}

void DialogBase::setFixedClientTwips(int width, int height) {
    widthTwips_ = width;
    heightTwips_ = height;
    setFixedSize(twipsToPixels(width, this), twipsToPixels(height, this));
}

void DialogBase::setClientTwips(int width, int height) {
    widthTwips_ = width;
    heightTwips_ = height;
    resize(twipsToPixels(width, this), twipsToPixels(height, this));
}

int DialogBase::clientWidthTwips() const {
    return keptTwips(width(), widthTwips_, this);
}

int DialogBase::clientHeightTwips() const {
    return keptTwips(height(), heightTwips_, this);
}

void DialogBase::setTabOrderChain(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
}

void DialogBase::keyPressEvent(QKeyEvent* event) {
    if (clickFocusedButton(*this, *event)) return;
    switch (event->key()) {
    case Qt::Key_F1:
        WinHelp(this, HELP_CONTEXT, helpContext_);
        return;
    case Qt::Key_Escape:
        if (escapeButton_) escapeButton_->click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
