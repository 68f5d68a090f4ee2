#pragma once
// The rows of the main window's device table: which sender-information key
// each row shows, the localisation key of its label, and the localisation key
// of the text shown while the key has no value. kTISSenderVersion has no row.
// With several devices in use the table has a group of rows for each, headed
// by the device's number and name (BVDeviceTableLines).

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

// One line of the table as it is shown: the label column and the data column.
struct BVDeviceTableLine {
    std::string label;
    std::string value;
    bool heading = false;  // the first line of a device's group (shown in bold)
};

// The table for `devices`, every device in use in number order. None or one:
// the rows of BVDeviceInfoRowsFor() as ever (a key without a value shows its
// missing text). Several: for each device a heading (its number, from
// kBVSenderDeviceNumber or else its place, and its name), then its rows but
// the name. Localised; any thread.
std::vector<BVDeviceTableLine> BVDeviceTableLines(const std::vector<BVSenderInfoRef>& devices);

// The localised label of a row's key (compared as strings); any other key
// answers itself.
std::string BVLocalizedLabelForDeviceInfoKey(const std::string& key);
