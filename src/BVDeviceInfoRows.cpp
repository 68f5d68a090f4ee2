/*
 * Keeps the device table's rows in one shared list holding only localisation keys, and finds a
 * row's label by scanning that list for the sender-information key, so the text is looked up anew
 * at each call.
 */
#include "src/BVDeviceInfoRows.h"

#include "src/BVLocalized.h"
#include "src/BVTouchInputSource.h"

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

std::string BVLocalizedLabelForDeviceInfoKey(const std::string& key) {
    for (const BVDeviceInfoRow& row : BVDeviceInfoRows()) {
        if (row.key == key) return BVLocalized(row.labelKey);
    }
    return key;
}
