// AppDelegate as the data source of the main window's device table and the
// touch source's delegate. Main thread, except where noted.

#include "src/app/AppDelegate.h"

#include "src/ui/BVDeviceInfoRows.h"
#include "src/sources/evdev/BVEvdevTouchInputSource.h"
#include "src/app/BVLocalized.h"
#include "src/ui/BVTableModelAdapter.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"

#include <QTableView>

namespace {

const std::string kLabelsColumn = "labels";
const std::string kDataColumn = "data";

} // namespace

long AppDelegate::numberOfRowsInTableView(const QAbstractItemView* tableView) const {
    if (tableView == nullptr || tableView != _deviceInfoTableView) return 0;
    return static_cast<long>(BVDeviceInfoRowsFor(_deviceInfoDict).size());
}

std::optional<std::string> AppDelegate::tableViewObjectValue(const QAbstractItemView* tableView,
                                                             const std::string& columnIdentifier, long row) const {
    if (tableView == nullptr || tableView != _deviceInfoTableView) return std::nullopt;
    const std::vector<BVDeviceInfoRow> rows = BVDeviceInfoRowsFor(_deviceInfoDict);
    if (row < 0 || row >= static_cast<long>(rows.size())) return std::nullopt;
    const BVDeviceInfoRow& entry = rows[static_cast<std::size_t>(row)];
    if (columnIdentifier == kLabelsColumn) return BVLocalizedLabelForDeviceInfoKey(entry.key);
    if (columnIdentifier == kDataColumn) {
        if (_deviceInfoDict) {
            if (auto it = _deviceInfoDict->find(entry.key); it != _deviceInfoDict->end()) return it->second;
        }
        return BVLocalized(entry.missingValueKey);
    }
    return std::nullopt;
}

bool AppDelegate::tableViewShouldSelectRow(const QAbstractItemView* tableView, long) const {
    return tableView == nullptr || tableView != _deviceInfoTableView;
}

// Whichever thread the source noticed the change on (the polling thread, the
// main thread or a reader thread). Nothing waits here: the dictionary is
// queued for the main thread, in the order the source stored it.
void AppDelegate::touchInputSourceSenderInfoDidChange(BVTouchInputSource*, const BVSenderInfoRef& senderInfo) {
    std::weak_ptr<int> alive = _alive;
    platform::runOnMainThread([this, alive, senderInfo] {
        if (alive.lock()) showDeviceInfo(senderInfo);
    });
}

void AppDelegate::showDeviceInfo(BVSenderInfoRef senderInfo) {
    const bool hadDevice = _deviceInfoDict && _deviceInfoDict->count(kBVSenderRefusal) == 0;
    _deviceInfoDict = std::move(senderInfo);
    if (_deviceInfoTableModel != nullptr) _deviceInfoTableModel->reloadData();
    if (_deviceShown) _deviceShown(_deviceInfoDict && _deviceInfoDict->count(kBVSenderRefusal) == 0 ? _deviceInfoDict : nullptr);
    // A device not taken has been logged with its reason by the source.
    if (!_deviceInfoDict) {
        if (hadDevice) platform::log(platform::LogLevel::Info, "touch device gone");
        return;
    }
    if (_deviceInfoDict->count(kBVSenderRefusal) != 0) return;
    std::string line = "touch device in use: ";
    if (auto name = _deviceInfoDict->find(kTISSenderName); name != _deviceInfoDict->end()) line += name->second;
    if (auto node = _deviceInfoDict->find(kBVSenderDeviceNode); node != _deviceInfoDict->end()) line += " (" + node->second + ")";
    if (auto exclusive = _deviceInfoDict->find(kBVSenderExclusive); exclusive != _deviceInfoDict->end())
        line += "; exclusive use: " + exclusive->second;
    platform::log(platform::LogLevel::Info, line);
}
