/*
 * Checks how a source name is put together from an application's info entries, and that the
 * application's own name is one shared string even when several threads ask for it at once.
 */
#include "framework/tuio/OVTUIOConstants.h"

#include "platform/AppInfo.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct SourceNameCase {
    const char* name;
    std::map<std::string, std::string> info;
    const char* expected;
};

TEST(OVTUIOConstants, SourceNameRules) {
    // In the last row each non-ASCII character becomes one question mark, whether it takes two or
    // three UTF-8 bytes.
    const SourceNameCase cases[] = {
        {"name and build version", {{"CFBundleName", "Bridge"}, {"CFBundleVersion", "42"}}, "Bridge 42"},
        {"display name alone", {{"CFBundleDisplayName", "Shown"}}, "Shown"},
        {"nothing declared", {}, "<unknown>"},
        {"short version wins, display name wins",
         {{"CFBundleDisplayName", "Shown"}, {"CFBundleName", "Plain"}, {"CFBundleShortVersionString", "1.2"},
          {"CFBundleVersion", "1.2.3"}},
         "Shown 1.2"},
        {"version without a name", {{"CFBundleShortVersionString", "3"}}, "<unknown> 3"},
        {"lossy ASCII", {{"CFBundleDisplayName", "Br\xc3\xa9nvo \xe2\x84\xa2"}}, "Br?nvo ?"},
    };
    for (const auto& c : cases) EXPECT_EQ(OVTUIOSourceNameFromInfo(c.info), c.expected) << c.name;
}

TEST(OVTUIOConstants, ThisApplicationsNameIsComputedOnceForEveryThread) {
    std::string expected = "Brenvo TUIO " + platform::infoValue("CFBundleShortVersionString");
    std::vector<const std::string*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of a vector sized beforehand, so no lock is needed;
    // the joins make the writes visible.
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &OVTUIOConstantsSourceName(); });
    for (auto& t : threads) t.join();
    for (const std::string* name : seen) {
        // Compares addresses, not text: a second computation would show up as another string.
        ASSERT_EQ(name, seen[0]);
        EXPECT_EQ(*name, expected);
    }
    EXPECT_EQ(&OVTUIOConstantsSourceName(), seen[0]);
}

} // namespace
