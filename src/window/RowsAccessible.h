#pragma once
#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>

class QTreeView;

// The station list (a TStationView) as assistive technology sees it: a tree
// of rows, each a cell named by the model's spoken caption and described by
// its kind, as Qt's own item-view accessibility does, with one difference:
// the current row is `focused` only while the list has the focus. Qt 6.4
// marks it focused whenever it is current, so with the focus on Play a
// screen reader or magnifier that asks what has the focus got two answers.
//
// Children are numbered as QTreeView numbers them in its focus and
// selection events: row by row, every column (the hidden address too), after
// a row for the header's cells (hidden in the station list, so left empty).
class TRowsAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TRowsAccessible(QTreeView* view);
    ~TRowsAccessible() override;

    // QAccessibleInterface
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // The child number of `index`'s cell, as the view's events give it.
    static int ChildIndex(const QTreeView& view, const QModelIndex& index);

private:
    QTreeView* View() const;
    QModelIndex IndexOf(int childIndex) const;
    void ForgetCells();
    // Selects or deselects (`how`) row `row`, as a screen reader asks.
    bool SelectRow(int row, QItemSelectionModel::SelectionFlags how);

    // Child number -> the cell's interface, made when first asked for.
    mutable QHash<int, QAccessible::Id> cells_;
};

// Makes every TStationView's accessibility a TRowsAccessible (once per
// program; before the first list is asked for it).
void InstallRowsAccessible();
