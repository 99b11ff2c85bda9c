#include "InputFilter.h"

// Placeholder: lets everything through.
bool ShouldDropEvent(const QObject*, const QEvent*, const QWidget*) { return false; }
