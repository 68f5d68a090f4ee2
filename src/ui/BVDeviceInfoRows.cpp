/*
 * Turns a device's sender information into the text lines of the device table. The rows are chosen
 * by key first, then each row becomes a line with a localised label and either the value found or
 * a localised missing text. Both row tables are static locals that nothing here alters once built,
 * so references to them stay valid for the whole run. From two devices on, each group opens with a
 * heading that carries the name, and the name row is left out below it.
 */
#include "src/ui/BVDeviceInfoRows.h"

#include "src/sources/evdev/BVEvdevTouchInputSource.h"
#include "src/app/BVLocalized.h"
#include "src/chain/BVTouchInputSource.h"

namespace {

// Rows shown only when the sender information has their key.
const std::vector<BVDeviceInfoRow>& optionalRows() {
    static const std::vector<BVDeviceInfoRow> rows = {
        {kBVSenderVendorID, "EvdevSenderVendorID", "N/A"},
        {kBVSenderDeviceNode, "EvdevSenderDeviceNode", "N/A"},
        {kBVSenderSlots, "EvdevSenderSlots", "N/A"},
        {kBVSenderAxisRanges, "EvdevSenderAxisRanges", "N/A"},
        {kBVSenderExclusive, "EvdevSenderExclusive", "N/A"},
    };
    return rows;
}

} // namespace

const std::vector<BVDeviceInfoRow>& BVDeviceInfoRows() {
    static const std::vector<BVDeviceInfoRow> rows = {
        {kTISSenderName, "SenderNameLabel", "NoDevice"},
        {kTISSenderSerialNumber, "SenderSerialNumberLabel", "N/A"},
        {kTISSenderFirmwareVersion, "SenderFirmwareVersionLabel", "N/A"},
        {kTISSenderModel, "SenderModel", "N/A"},
        {kTISSenderProductID, "SenderProductID", "N/A"},
    };
    return rows;
}

std::vector<BVDeviceInfoRow> BVDeviceInfoRowsFor(const BVSenderInfoRef& info) {
    std::vector<BVDeviceInfoRow> rows = BVDeviceInfoRows();
    // Without a device the five fixed rows still come back, so the table keeps its shape and shows
    // the missing texts.
    if (!info) return rows;
    for (const BVDeviceInfoRow& row : optionalRows()) {
        if (info->count(row.key) != 0) rows.push_back(row);
    }
    return rows;
}

std::string BVLocalizedLabelForDeviceInfoKey(const std::string& key) {
    // Searching the optional rows too is needed because a device's lines can come from either
    // table.
    for (const auto* rows : {&BVDeviceInfoRows(), &optionalRows()}) {
        for (const BVDeviceInfoRow& row : *rows) {
            if (row.key == key) return BVLocalized(row.labelKey);
        }
    }
    return key;
}

namespace {

void appendRows(std::vector<BVDeviceTableLine>& lines, const BVSenderInfoRef& info, bool withName) {
    for (const BVDeviceInfoRow& row : BVDeviceInfoRowsFor(info)) {
        if (!withName && row.key == kTISSenderName) continue;
        // The missing text stands unless the key is found. A key that is present with an empty
        // string shows as an empty cell, not as the missing text.
        BVDeviceTableLine line{BVLocalizedLabelForDeviceInfoKey(row.key), BVLocalized(row.missingValueKey)};
        if (info) {
            if (auto it = info->find(row.key); it != info->end()) line.value = it->second;
        }
        lines.push_back(std::move(line));
    }
}

} // namespace

std::vector<BVDeviceTableLine> BVDeviceTableLines(const std::vector<BVSenderInfoRef>& devices) {
    std::vector<BVDeviceTableLine> lines;
    if (devices.size() <= 1) {
        appendRows(lines, devices.empty() ? nullptr : devices.front(), true);
        return lines;
    }
    for (std::size_t place = 0; place < devices.size(); ++place) {
        const BVSenderInfoRef& info = devices[place];
        // The place in the list is the fallback: the second device reads "2" when its number is
        // absent or empty.
        std::string number = std::to_string(place + 1);
        std::string name = BVLocalized("N/A");
        if (info) {
            if (auto it = info->find(kBVSenderDeviceNumber); it != info->end() && !it->second.empty()) number = it->second;
            if (auto it = info->find(kTISSenderName); it != info->end()) name = it->second;
        }
        lines.push_back({BVLocalizedFormat("DeviceTableHeading", {number}), std::move(name), true});
        appendRows(lines, info, false);
    }
    return lines;
}
