#pragma once
// The rows of the main window's device table: which sender-information key
// each row shows, the localisation key of its label, and the localisation key
// of the text shown while the key has no value. kTISSenderVersion has no row.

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

// The localised label of one of the five keys (compared as strings); any other
// key answers itself.
std::string BVLocalizedLabelForDeviceInfoKey(const std::string& key);
