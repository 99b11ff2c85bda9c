#pragma once

class QWidget;

// Brings the window back in front of the listener: out of the task bar when
// minimised, on top, with the keyboard.
void RaiseWindow(QWidget& window);
