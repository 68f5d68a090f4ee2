// Filling the outputs' localised formats: printf-style placeholders in order,
// positional ones, literal percent signs and missing arguments.

#include "framework/OVLocalizedFormat.h"

#include <gtest/gtest.h>

TEST(OVLocalizedFormatTest, FillsPlaceholdersOfBothStyles) {
    struct Case {
        const char* format;
        std::vector<std::string> args;
        const char* expected;
    };
    const Case cases[] = {
        {"%@:%d", {"localhost", "3334"}, "localhost:3334"},
        {"on %@ port %hu (%u)", {"0.0.0.0", "3000", "7"}, "on 0.0.0.0 port 3000 (7)"},
        {"%2 before %1", {"first", "second"}, "second before first"},
        {"100%% of %1", {"frames"}, "100% of frames"},
        {"%@ and %@", {"only one"}, "only one and "},
        {"trailing %", {}, "trailing %"},
        {"%x stays", {"unused"}, "%x stays"},
    };
    for (const auto& c : cases) EXPECT_EQ(OVFillLocalizedFormat(c.format, c.args), c.expected) << c.format;
}
