/*
 * Answers Qt's model queries by asking a data source at the moment of each query. Nothing here
 * notices a change in the source's content, so whoever changes it has to call reloadData(). The
 * column list is read once, in attach(). After detach() the columns remain but there are no rows.
 */
#include "src/ui/BVTableModelAdapter.h"

#include "src/ui/BVTableViewDataSource.h"

#include <QFont>
#include <QTableView>

#include <climits>

BVTableModelAdapter* BVTableModelAdapter::attach(QTableView* view, BVTableViewDataSource* source) {
    // The property has to be set before this call: a view without it gets an empty list, hence no
    // columns.
    QStringList identifiers = view->property(kColumnIdentifiersProperty).toStringList();
    auto* adapter = new BVTableModelAdapter(view, source, identifiers, view);
    QAbstractItemModel* previous = view->model();
    view->setModel(adapter);
    // setModel() leaves the replaced model alive. One parented to the view is deleted here, from
    // the event loop; any other stays with its owner.
    if (previous != nullptr && previous->parent() == view) previous->deleteLater();
    return adapter;
}

BVTableModelAdapter::BVTableModelAdapter(const QAbstractItemView* view, BVTableViewDataSource* source,
                                         QStringList columnIdentifiers, QObject* parent)
    : QAbstractTableModel(parent), _view(view), _source(source), _columnIdentifiers(std::move(columnIdentifiers)) {}

void BVTableModelAdapter::reloadData() {
    // A reset makes the view ask for the counts again, and also clears its selection and current
    // index.
    beginResetModel();
    endResetModel();
}

void BVTableModelAdapter::detach() {
    beginResetModel();
    _source = nullptr;
    endResetModel();
}

int BVTableModelAdapter::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || _source == nullptr) return 0;
    long rows = _source->numberOfRowsInTableView(_view);
    if (rows < 0) return 0;
    // Qt counts rows in int, so a larger count is capped instead of wrapping to a negative number.
    return rows > INT_MAX ? INT_MAX : static_cast<int>(rows);
}

int BVTableModelAdapter::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_columnIdentifiers.size());
}

QVariant BVTableModelAdapter::data(const QModelIndex& index, int role) const {
    if (_source == nullptr || !index.isValid() || index.column() >= _columnIdentifiers.size()) return {};
    if (role == Qt::FontRole) {
        // A null variant leaves ordinary rows in the view's own font.
        if (!_source->tableViewRowIsHeading(_view, index.row())) return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    auto value = _source->tableViewObjectValue(_view, _columnIdentifiers[index.column()].toStdString(), index.row());
    if (!value) return {};
    return QString::fromStdString(*value);
}

Qt::ItemFlags BVTableModelAdapter::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled;
    if (_source != nullptr && _source->tableViewShouldSelectRow(_view, index.row())) result |= Qt::ItemIsSelectable;
    return result;
}
