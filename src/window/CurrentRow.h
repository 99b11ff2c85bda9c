#pragma once

class QAbstractItemView;

// The keyboard acts on the row it stands on. At start, and wherever the
// list has a current row but nothing selected, Enter would find no selection
// and do nothing: this makes the current row the selection (it changes
// nothing where a row is selected or the list is empty).
void SelectCurrentRow(QAbstractItemView& list);

// Makes a screen reader say the list's current row whenever the list takes
// the focus (at start, after a round of Tab), not only the list's name.
void AnnounceCurrentRowOnFocus(QAbstractItemView& list);
