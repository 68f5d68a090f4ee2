#pragma once
// The rows of the main window's device table: which sender-information key
// each row shows, the localisation key of its label, and the localisation key
// of the text shown while the key has no value. kTISSenderVersion has no row.

#include "src/chain/BVTouchInputSource.h"

#include <string>
#include <vector>

struct BVDeviceInfoRow {
    std::string key;
    std::string labelKey;
    std::string missingValueKey;
};

// The five rows in order: name, serial number, firmware version, model,
// product id. Made once, on first use. Any thread.
const std::vector<BVDeviceInfoRow>& BVDeviceInfoRows();

// The rows for `info`: the five, then those of the Linux touch screens' keys
// (vendor id, device node, touch slots, axis ranges) that `info` holds, so the
// NextWindow screen shows the five rows as ever. Any thread.
std::vector<BVDeviceInfoRow> BVDeviceInfoRowsFor(const BVSenderInfoRef& info);

// The localised label of a row's key (compared as strings); any other key
// answers itself.
std::string BVLocalizedLabelForDeviceInfoKey(const std::string& key);
