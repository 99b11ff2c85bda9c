/*
 * Gives Qt's accessibility layer a row-by-row picture of a tree view whose class is TStationView.
 * The factory wraps such a view in a TRowsAccessible, which converts between child numbers and
 * model indexes and builds a TRowCell the first time a number is asked for. Cells copy nothing
 * from the model: they read name, state and position from the view at each call, while the view's
 * object keeps their registry ids in cells_. When rows come or go, modelChange renumbers that
 * cache, so numbers stay in step with those in the view's events.
 */
#include "window/RowsAccessible.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>

namespace {

// One row's caption cell (or its hidden address cell).
class TRowCell : public QAccessibleInterface, public QAccessibleTableCellInterface, public QAccessibleActionInterface {
public:
    TRowCell(QTreeView* view, const QModelIndex& index) : view_(view), index_(index) {}

    // A client may hold a cell after its row or the whole view is gone. The QPointer then reads
    // null or the persistent index turns invalid, so the cell reports itself invalid instead of
    // touching freed memory.
    bool isValid() const override { return view_ != nullptr && index_.isValid(); }
    // Without a QObject behind it, no object's destruction removes the cell from Qt's registry;
    // TRowsAccessible has to delete it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return table() != nullptr ? table()->window() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return table(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: {
            const QString spoken = index_.data(Qt::AccessibleTextRole).toString();
            return spoken.isEmpty() ? index_.data(Qt::DisplayRole).toString() : spoken;
        }
        case QAccessible::Description:
            return index_.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect answers in viewport coordinates, hence the mapping through the viewport and
        // not the view, whose origin can differ by frame and header.
        const QRect shown = view_->visualRect(index_);
        if (shown.isNull())
            return {};
        return QRect(view_->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const QRect onScreen(view_->mapToGlobal(QPoint(0, 0)), view_->size());
        // A cell with no visual rectangle gives a null rect, which intersects nothing, so it
        // counts as invisible too. With the view covering y 200 to 599 on screen, a row starting
        // at y 620 is invisible.
        state.invisible = !onScreen.intersects(rect());
        state.selected = view_->selectionModel()->isSelected(index_);
        // The one difference from Qt's cells: current is focused only with the list.
        state.focused = view_->hasFocus() && view_->selectionModel()->currentIndex() == index_;
        if (index_.flags() & Qt::ItemIsSelectable) {
            state.selectable = true;
            state.focusable = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Each interface is a separate base subobject with its own address, so the cast must come
        // before the conversion to void*; returning plain `this` would hand the caller a wrong
        // pointer.
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return isValid() && view_->selectionModel()->isSelected(index_); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return index_.column(); }
    int rowIndex() const override { return index_.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    // Asks Qt for the view's registered interface, the same object that made the cell;
    // indexOfChild relies on this when it compares pointers.
    QAccessibleInterface* table() const override { return QAccessible::queryAccessibleInterface(view_); }

    // QAccessibleActionInterface: toggling selects the row, as Qt's cells do.
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& action) override
    {
        if (action != toggleAction() || !isValid())
            return;
        // Selecting clears whatever was selected before, while deselecting touches only this row.
        // The Rows flag widens both to every column, so the row is selected or not as a unit.
        view_->selectionModel()->select(
            index_,
            (isSelected() ? QItemSelectionModel::Deselect : QItemSelectionModel::ClearAndSelect)
                | QItemSelectionModel::Rows);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QModelIndex Index() const { return index_; }

private:
    QPointer<QTreeView> view_;
    QPersistentModelIndex index_;
};

// Returning null leaves the object to Qt's other factories, so widgets of other classes keep their
// usual accessibility.
QAccessibleInterface* RowsFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TStationView") && object != nullptr && object->isWidgetType())
        if (auto* view = qobject_cast<QTreeView*>(object))
            return new TRowsAccessible(view);
    return nullptr;
}

// QTreeView numbers its events' children after a row of header cells, shown
// or hidden.
int HeaderCells(const QTreeView& view)
{
    return view.header() == nullptr || view.model() == nullptr ? 0 : view.model()->columnCount();
}

} // namespace

TRowsAccessible::TRowsAccessible(QTreeView* view) : QAccessibleWidget(view, QAccessible::Tree) {}

TRowsAccessible::~TRowsAccessible() { ForgetCells(); }

QTreeView* TRowsAccessible::View() const { return static_cast<QTreeView*>(widget()); }

// With 2 columns and a header, row 3, column 1 is 2 + 3 * 2 + 1 = 9. Only the row number within
// its parent counts, so the numbering presumes a flat list under the root.
int TRowsAccessible::ChildIndex(const QTreeView& view, const QModelIndex& index)
{
    if (view.model() == nullptr || !index.isValid())
        return -1;
    return HeaderCells(view) + index.row() * view.model()->columnCount() + index.column();
}

// Reverses ChildIndex: with 2 columns, 9 - 2 = 7 gives row 7 / 2 = 3 and column 7 % 2 = 1. The
// check for zero columns also guards that division.
QModelIndex TRowsAccessible::IndexOf(int childIndex) const
{
    const QAbstractItemModel* model = View()->model();
    if (model == nullptr || model->columnCount() == 0)
        return {};
    const int cell = childIndex - HeaderCells(*View());
    if (cell < 0)
        return {};
    return model->index(cell / model->columnCount(), cell % model->columnCount(), View()->rootIndex());
}

// Header numbers are counted although child() gives null for them: 10 rows of 2 columns make 22
// children, of which 0 and 1 are empty.
int TRowsAccessible::childCount() const
{
    const QAbstractItemModel* model = View()->model();
    return model == nullptr ? 0 : HeaderCells(*View()) + model->rowCount(View()->rootIndex()) * model->columnCount();
}

QAccessibleInterface* TRowsAccessible::child(int index) const
{
    if (const auto known = cells_.constFind(index); known != cells_.constEnd())
        return QAccessible::accessibleInterface(*known);
    // The header's cells are left out: the station list hides its header.
    const QModelIndex cell = IndexOf(index);
    if (!cell.isValid())
        return nullptr;
    auto* made = new TRowCell(View(), cell);
    // Registering hands the cell to Qt's registry; the id kept here is what finds it again and
    // later deletes it.
    cells_.insert(index, QAccessible::registerAccessibleInterface(made));
    return made;
}

int TRowsAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Foreign interfaces fail the cast and cells of another view fail the parent check; a cell
    // whose row was removed gets -1 from ChildIndex.
    const auto* cell = dynamic_cast<const TRowCell*>(child);
    return cell != nullptr && cell->parent() == this ? ChildIndex(*View(), cell->Index()) : -1;
}

QAccessibleInterface* TRowsAccessible::childAt(int x, int y) const
{
    const QModelIndex index = View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(ChildIndex(*View(), index)) : nullptr;
}

// Uses the same condition as the cell's `focused` state, so both answers agree on where the focus
// is.
QAccessibleInterface* TRowsAccessible::focusChild() const
{
    if (!View()->hasFocus())
        return nullptr;
    const QModelIndex current = View()->currentIndex();
    return current.isValid() ? child(ChildIndex(*View(), current)) : nullptr;
}

void* TRowsAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* TRowsAccessible::cellAt(int row, int column) const
{
    const QAbstractItemModel* model = View()->model();
    if (model == nullptr)
        return nullptr;
    // An index that does not exist becomes child number -1, which is never cached and which
    // IndexOf rejects, so the result is null.
    return child(ChildIndex(*View(), model->index(row, column, View()->rootIndex())));
}

int TRowsAccessible::columnCount() const { return View()->model() == nullptr ? 0 : View()->model()->columnCount(); }

int TRowsAccessible::rowCount() const
{
    return View()->model() == nullptr ? 0 : View()->model()->rowCount(View()->rootIndex());
}

// Counts cells, not rows: one selected row of 2 columns gives 2 here and 1 in selectedRowCount.
int TRowsAccessible::selectedCellCount() const
{
    return View()->selectionModel() == nullptr ? 0 : int(View()->selectionModel()->selectedIndexes().size());
}

int TRowsAccessible::selectedRowCount() const { return int(selectedRows().size()); }

QList<QAccessibleInterface*> TRowsAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    if (View()->selectionModel() == nullptr)
        return cells;
    for (const QModelIndex& index : View()->selectionModel()->selectedIndexes())
        if (QAccessibleInterface* cell = child(ChildIndex(*View(), index)))
            cells.append(cell);
    return cells;
}

QList<int> TRowsAccessible::selectedRows() const
{
    QList<int> rows;
    if (View()->selectionModel() == nullptr)
        return rows;
    // selectedRows lists a row only when all its columns are selected, which the Rows flag in
    // SelectRow ensures.
    for (const QModelIndex& index : View()->selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

bool TRowsAccessible::isRowSelected(int row) const
{
    return View()->selectionModel() != nullptr && View()->selectionModel()->isRowSelected(row, View()->rootIndex());
}

bool TRowsAccessible::selectRow(int row) { return SelectRow(row, QItemSelectionModel::ClearAndSelect); }

bool TRowsAccessible::unselectRow(int row) { return SelectRow(row, QItemSelectionModel::Deselect); }

// True means that the row exists and the request was passed on; the resulting selection is not
// checked.
bool TRowsAccessible::SelectRow(int row, QItemSelectionModel::SelectionFlags how)
{
    const QAbstractItemModel* model = View()->model();
    if (model == nullptr || View()->selectionModel() == nullptr)
        return false;
    const QModelIndex index = model->index(row, 0, View()->rootIndex());
    if (!index.isValid())
        return false;
    View()->selectionModel()->select(index, how | QItemSelectionModel::Rows);
    return true;
}

void TRowsAccessible::modelChange(QAccessibleTableModelChangeEvent* event)
{
    // Changed data needs no work, since cells read the model afresh at each call.
    if (cells_.isEmpty() || event->modelChangeType() == QAccessibleTableModelChangeEvent::DataChanged)
        return;
    // A reset invalidates every persistent index, so no cell can be matched to a row again.
    if (event->modelChangeType() == QAccessibleTableModelChangeEvent::ModelReset) {
        ForgetCells();
        return;
    }
    // Rows came or went: each cell keeps its row (a persistent index) under
    // its new number; a cell whose row went goes with it.
    QHash<int, QAccessible::Id> renumbered;
    for (auto known = cells_.constBegin(); known != cells_.constEnd(); ++known) {
        // The cast holds because child() is the one place that adds new entries, and it makes only
        // TRowCells.
        const auto* cell = static_cast<const TRowCell*>(QAccessible::accessibleInterface(known.value()));
        if (cell != nullptr && cell->Index().isValid())
            renumbered.insert(ChildIndex(*View(), cell->Index()), known.value());
        else
            QAccessible::deleteAccessibleInterface(known.value());
    }
    cells_ = renumbered;
}

void TRowsAccessible::ForgetCells()
{
    for (const QAccessible::Id id : std::as_const(cells_))
        QAccessible::deleteAccessibleInterface(id);
    cells_.clear();
}

void InstallRowsAccessible()
{
    // A static local is initialised once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(RowsFactory);
        return true;
    }();
    (void)installed;
}
