/*
 * Reads and drives a station list through its model and selection model, so tests check what the
 * view is given rather than what it paints. The lookups build on RowCount and CaptionAt, and the
 * list needs a model before any call.
 */
#include "support/ListRows.h"

#include "directory/StationListModel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QStringList>

int RowCount(const QAbstractItemView& list) { return list.model()->rowCount(); }

QString CaptionAt(const QAbstractItemView& list, int row)
{
    return list.model()->index(row, TStationListModel::CaptionColumn).data().toString();
}

QString AddressAt(const QAbstractItemView& list, int row)
{
    return list.model()->index(row, TStationListModel::AddressColumn).data().toString();
}

int KindAt(const QAbstractItemView& list, int row)
{
    // Missing data also reads as 0, so a 0 alone does not prove that the row has a kind.
    return list.model()->index(row, 0).data(TStationListModel::KindRole).toInt();
}

QStringList Captions(const QAbstractItemView& list)
{
    QStringList captions;
    for (int i = 0; i < RowCount(list); ++i)
        captions << CaptionAt(list, i);
    return captions;
}

QModelIndex RowWithCaption(const QAbstractItemView& list, const QString& caption)
{
    // The comparison is exact, case included.
    for (int i = 0; i < RowCount(list); ++i)
        if (CaptionAt(list, i) == caption)
            return list.model()->index(i, 0);
    return {};
}

void MakeCurrent(QAbstractItemView& list, int row, bool selected)
{
    // NoUpdate leaves the selection as it is, so without this the old row would stay selected
    // beside the new current one.
    list.clearSelection();
    const QModelIndex index = row < 0 ? QModelIndex() : list.model()->index(row, 0);
    list.selectionModel()->setCurrentIndex(index,
                                           selected ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                    : QItemSelectionModel::NoUpdate);
}

bool CurrentIsSelected(const QAbstractItemView& list)
{
    // isRowSelected wants the whole row, which the Rows flag in MakeCurrent provides.
    return list.currentIndex().isValid() && list.selectionModel()->isRowSelected(list.currentIndex().row());
}
