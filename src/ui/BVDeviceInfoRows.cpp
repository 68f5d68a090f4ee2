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
    if (!info) return rows;
    for (const BVDeviceInfoRow& row : optionalRows()) {
        if (info->count(row.key) != 0) rows.push_back(row);
    }
    return rows;
}

std::string BVLocalizedLabelForDeviceInfoKey(const std::string& key) {
    for (const auto* rows : {&BVDeviceInfoRows(), &optionalRows()}) {
        for (const BVDeviceInfoRow& row : *rows) {
            if (row.key == key) return BVLocalized(row.labelKey);
        }
    }
    return key;
}
