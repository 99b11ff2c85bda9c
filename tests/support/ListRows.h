#pragma once
#include <QModelIndex>
#include <QString>

#include "window/StationView.h"

class QAbstractItemView;

// The station list's rows as a test reads them: through the list's model,
// column 0 the caption, column 1 the address, the kind a data role.
int RowCount(const QAbstractItemView& list);
QString CaptionAt(const QAbstractItemView& list, int row);
QString AddressAt(const QAbstractItemView& list, int row);
int KindAt(const QAbstractItemView& list, int row);
QStringList Captions(const QAbstractItemView& list);
// The first row of that caption; invalid when there is none.
QModelIndex RowWithCaption(const QAbstractItemView& list, const QString& caption);
// Row `row` (or none, -1) becomes the current one, selected as a click makes
// it or only current, as the arrow keys with Ctrl leave it.
void MakeCurrent(QAbstractItemView& list, int row, bool selected = true);
// The current row is also the selected one.
bool CurrentIsSelected(const QAbstractItemView& list);
