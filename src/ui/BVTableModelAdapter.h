#pragma once
// A thin QAbstractTableModel over a BVTableViewDataSource: rows, cells and
// selectability all come from the source; the adapter stores nothing but the
// column identifiers. Columns are identified by the view's "columnIdentifiers"
// property (a string list set in the window layout). Main thread only.

#include <QAbstractTableModel>
#include <QStringList>

class QAbstractItemView;
class QTableView;
class BVTableViewDataSource;

class BVTableModelAdapter : public QAbstractTableModel {
    Q_OBJECT
public:
    // Name of the view property that lists the column identifiers in order.
    static constexpr const char* kColumnIdentifiersProperty = "columnIdentifiers";

    // Makes an adapter owned by `view`, installs it as the view's model and
    // answers it. `source` is not owned and must outlive the view or call detach().
    static BVTableModelAdapter* attach(QTableView* view, BVTableViewDataSource* source);

    BVTableModelAdapter(const QAbstractItemView* view, BVTableViewDataSource* source,
                        QStringList columnIdentifiers, QObject* parent = nullptr);

    // Every cell is asked again (the "reload data" of the table).
    void reloadData();
    // Forgets the source; the table shows no rows from then on.
    void detach();
    const QStringList& columnIdentifiers() const { return _columnIdentifiers; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const QAbstractItemView* _view;
    BVTableViewDataSource* _source;
    QStringList _columnIdentifiers;
};
