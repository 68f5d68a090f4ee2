#pragma once
// Localised texts of the bridge. Formats number their arguments %1, %2, ... in
// the order the caller passes them (a translation may move them around); "%%"
// is a literal percent sign. Any thread.

#include <string>
#include <vector>

std::string BVLocalized(const std::string& key);
std::string BVLocalizedFormat(const std::string& key, const std::vector<std::string>& arguments);
// Fills a format as above (exposed for tests).
std::string BVFillFormat(const std::string& format, const std::vector<std::string>& arguments);
