#pragma once
// The questions a table view asks the object that supplies its cells (its data
// source and delegate in one). BVTableModelAdapter puts them to the supplier on
// behalf of a Qt table view. Main thread only.

#include <optional>
#include <string>

class QAbstractItemView;

class BVTableViewDataSource {
public:
    virtual ~BVTableViewDataSource() = default;
    virtual long numberOfRowsInTableView(const QAbstractItemView* tableView) const = 0;
    // The cell's text, or no value for an empty cell. Columns are told apart by
    // their identifiers.
    virtual std::optional<std::string> tableViewObjectValue(const QAbstractItemView* tableView,
                                                            const std::string& columnIdentifier,
                                                            long row) const = 0;
    virtual bool tableViewShouldSelectRow(const QAbstractItemView* tableView, long row) const = 0;
    // A row that heads a group of rows is shown in bold. None by default.
    virtual bool tableViewRowIsHeading(const QAbstractItemView*, long) const { return false; }
};
