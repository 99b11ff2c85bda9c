#include "platform/TerminationSignals.h"

// Windows ends a program with a window through its window (WM_CLOSE, WM_QUERYENDSESSION).
TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent) {}

TTerminationSignals::~TTerminationSignals() = default;
