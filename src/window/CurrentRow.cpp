/*
 * Keeps the keyboard, the selection and the screen reader on the same row of a list. One function
 * selects the current row on request; the other attaches an event filter that reacts to each
 * focus-in by queueing an accessibility focus event for the row's first cell.
 */
#include "window/CurrentRow.h"

#include <QAccessible>
#include <QEvent>
#include <QTreeWidget>

namespace {

// Sends the focus to the current row's cell once the list itself has it.
class TRowFocus : public QObject {
public:
    // The list is the parent, so the filter is deleted with it and needs no other owner.
    explicit TRowFocus(QTreeWidget& list) : QObject(&list), list_(list) { list.installEventFilter(this); }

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
        const QModelIndex current = list_.currentIndex();
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&list_);
        // The call was queued, so by now the focus may have left or the rows may be gone.
        if (!list_.hasFocus() || !current.isValid() || view == nullptr || view->tableInterface() == nullptr)
            return;
        QAccessibleInterface* cell = view->tableInterface()->cellAt(current.row(), 0);
        if (cell == nullptr)
            return;
        QAccessibleEvent focus(&list_, QAccessible::Focus);
        focus.setChild(view->indexOfChild(cell));
        QAccessible::updateAccessibility(&focus);
    }

    QTreeWidget& list_;
};

} // namespace

void SelectCurrentRow(QTreeWidget& list)
{
    QTreeWidgetItem* current = list.currentItem();
    if (current != nullptr && list.selectedItems().isEmpty())
        current->setSelected(true);
}

void AnnounceCurrentRowOnFocus(QTreeWidget& list) { new TRowFocus(list); }
