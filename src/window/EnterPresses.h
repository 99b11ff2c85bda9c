#pragma once

class QWidget;

// Enter (and the keypad's Enter) presses the focused button, as Space does,
// for every button below `window`: Qt's push buttons take Enter only in
// dialogs, and a keyboard or screen-reader listener expects it of Play.
void LetEnterPressButtons(QWidget& window);
