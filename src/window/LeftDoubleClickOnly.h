#pragma once

class QAbstractItemView;

// A double click of the right or middle button on `view` counts as a plain
// press (it selects the row) and activates nothing; only the left button's
// double click reaches the view as one.
void LetOnlyLeftDoubleClicksActivate(QAbstractItemView& view);
