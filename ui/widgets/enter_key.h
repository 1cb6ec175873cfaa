#pragma once
// Enter on a focused button. Qt gives Enter to a push button only where it is a dialog's default
// or auto-default button (the dialogs switch that off, so that Enter in a list or a drive box
// presses nothing), and to a tool button never: the key reaches the window instead, which hands
// it here.

class QKeyEvent;
class QWidget;

// Enter or the keypad's Enter clicks the push button or picture button that has the focus in
// `window`, as Space does; returns whether it did. A check box is left alone.
bool clickFocusedButton(QWidget& window, const QKeyEvent& event);
