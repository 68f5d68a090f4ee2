// AppDelegate as the data source of the main window's device table and the
// touch source's delegate. Main thread, except where noted.

#include "src/app/AppDelegate.h"

#include "src/ui/BVDeviceInfoRows.h"
#include "src/sources/evdev/BVEvdevTouchInputSource.h"
#include "src/app/BVLocalized.h"
#include "src/ui/BVTableModelAdapter.h"
#include "src/ui/BVTouchScreenPreferencesGroup.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"

#include <QTableView>

namespace {

const std::string kLabelsColumn = "labels";
const std::string kDataColumn = "data";

} // namespace

long AppDelegate::numberOfRowsInTableView(const QAbstractItemView* tableView) const {
    if (tableView == nullptr || tableView != _deviceInfoTableView) return 0;
    return static_cast<long>(_deviceTableLines.size());
}

std::optional<std::string> AppDelegate::tableViewObjectValue(const QAbstractItemView* tableView,
                                                             const std::string& columnIdentifier, long row) const {
    if (tableView == nullptr || tableView != _deviceInfoTableView) return std::nullopt;
    if (columnIdentifier != kLabelsColumn && columnIdentifier != kDataColumn) return std::nullopt;
    const std::vector<BVDeviceTableLine>& lines = _deviceTableLines;
    if (row < 0 || row >= static_cast<long>(lines.size())) return std::nullopt;
    const BVDeviceTableLine& line = lines[static_cast<std::size_t>(row)];
    return columnIdentifier == kLabelsColumn ? line.label : line.value;
}

bool AppDelegate::tableViewRowIsHeading(const QAbstractItemView* tableView, long row) const {
    if (tableView == nullptr || tableView != _deviceInfoTableView) return false;
    const std::vector<BVDeviceTableLine>& lines = _deviceTableLines;
    return row >= 0 && row < static_cast<long>(lines.size()) && lines[static_cast<std::size_t>(row)].heading;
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

// The devices the table shows: every one the source has in use, else (a
// source that keeps one device and answers no list, or a device it refused)
// the dictionary it announced.
void AppDelegate::showDeviceInfo(BVSenderInfoRef senderInfo) {
    std::vector<BVSenderInfoRef> devices;
    if (BVTouchInputSourceRef source = inputSource()) devices = source->currentDevicesInfo();
    if (devices.empty() && senderInfo) devices.push_back(senderInfo);
    logDeviceChanges(_devicesInfo, devices);
    _deviceInfoDict = std::move(senderInfo);
    _devicesInfo = std::move(devices);
    _deviceTableLines = BVDeviceTableLines(_devicesInfo);
    if (_deviceInfoTableModel != nullptr) _deviceInfoTableModel->reloadData();
    if (_touchScreenGroup != nullptr) _touchScreenGroup->devicesChanged();
    if (_deviceShown) _deviceShown(_deviceInfoDict && _deviceInfoDict->count(kBVSenderRefusal) == 0 ? _deviceInfoDict : nullptr);
}

namespace {

bool inUse(const BVSenderInfoRef& info) { return info && info->count(kBVSenderRefusal) == 0; }

// What tells two dictionaries of one device apart from those of another: its
// identity where the source gives one, else its node, else its name.
std::string deviceKey(const BVSenderInfo& info) {
    for (const std::string* key : {&kBVSenderIdentity, &kBVSenderDeviceNode, &kTISSenderName}) {
        if (auto it = info.find(*key); it != info.end() && !it->second.empty()) return *key + "=" + it->second;
    }
    return std::string();
}

const BVSenderInfo* findDevice(const std::vector<BVSenderInfoRef>& devices, const std::string& key) {
    for (const BVSenderInfoRef& info : devices) {
        if (inUse(info) && deviceKey(*info) == key) return info.get();
    }
    return nullptr;
}

std::string describe(const BVSenderInfo& info) {
    std::string text;
    if (auto name = info.find(kTISSenderName); name != info.end()) text += name->second;
    if (auto node = info.find(kBVSenderDeviceNode); node != info.end()) text += " (" + node->second + ")";
    return text;
}

} // namespace

// A state change for the log (headless runs too): each device that joined or
// whose information changed is "in use", each one that left is "gone". A
// device not taken has been logged with its reason by the source.
void AppDelegate::logDeviceChanges(const std::vector<BVSenderInfoRef>& before, const std::vector<BVSenderInfoRef>& after) {
    for (const BVSenderInfoRef& info : before) {
        if (!inUse(info) || findDevice(after, deviceKey(*info)) != nullptr) continue;
        const std::string name = describe(*info);
        platform::log(platform::LogLevel::Info, name.empty() ? "touch device gone" : "touch device gone: " + name);
    }
    for (const BVSenderInfoRef& info : after) {
        if (!inUse(info)) continue;
        if (const BVSenderInfo* previous = findDevice(before, deviceKey(*info)); previous != nullptr && *previous == *info)
            continue;
        std::string line = "touch device in use: " + describe(*info);
        if (auto exclusive = info->find(kBVSenderExclusive); exclusive != info->end())
            line += "; exclusive use: " + exclusive->second;
        if (auto number = info->find(kBVSenderDeviceNumber); number != info->end()) line += "; device " + number->second;
        platform::log(platform::LogLevel::Info, line);
    }
}
