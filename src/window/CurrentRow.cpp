/*
 * Keeps selection and screen-reader focus in step with a list's current row. One function selects
 * that row at the moment of the call; the other leaves a filter on the list that answers focus-in
 * with a focus event for the row's cell.
 */
#include "window/CurrentRow.h"

#include <QAccessible>
#include <QEvent>
#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace {

// Sends the focus to the current row's cell once the list itself has it.
class TRowFocus : public QObject {
public:
    // The list is also the parent, so it deletes the filter.
    explicit TRowFocus(QAbstractItemView& list) : QObject(&list), list_(list) { list.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &list_ && event->type() == QEvent::FocusIn && QAccessible::isActive()) {
            // After the list's own focus event, which names only the list.
            QMetaObject::invokeMethod(this, &TRowFocus::Announce, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Announce()
    {
        // Read only now, as the queued call runs: the focus or the current row may have changed
        // since the event.
        const QModelIndex current = list_.currentIndex();
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&list_);
        if (!list_.hasFocus() || !current.isValid() || view == nullptr || view->tableInterface() == nullptr)
            return;
        QAccessibleInterface* cell = view->tableInterface()->cellAt(current.row(), 0);
        if (cell == nullptr)
            return;
        QAccessibleEvent focus(&list_, QAccessible::Focus);
        // The event is raised on the list, and the child index points it at the cell.
        focus.setChild(view->indexOfChild(cell));
        QAccessible::updateAccessibility(&focus);
    }

    QAbstractItemView& list_;
};

} // namespace

void SelectCurrentRow(QAbstractItemView& list)
{
    QItemSelectionModel* selection = list.selectionModel();
    const QModelIndex current = list.currentIndex();
    // An existing selection stays, even on another row.
    if (selection != nullptr && current.isValid() && !selection->hasSelection())
        selection->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void AnnounceCurrentRowOnFocus(QAbstractItemView& list) { new TRowFocus(list); }
