// Opening nodes that are not readable touch screens, and the source's life on
// a machine without touch screens (these machines have no input devices).

#include "src/sources/evdev/BVEvdevDevice.h"
#include "src/sources/evdev/BVEvdevDiscovery.h"
#include "src/sources/evdev/BVEvdevTouchInputSource.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct OpenCase {
    const char* name;
    int mode;          // of the file made for the case; -1: no file at all
    int expectedCode;  // errno in the error record
    const char* textInDescription;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class EvdevOpenFailure : public testing::TestWithParam<OpenCase> {};

// Every failure answers no device and an error that names the node; a node
// the user may not read also names the remedy (the udev rule, the group).
TEST_P(EvdevOpenFailure, AnswersNullWithTheNodeAndTheReason) {
    const OpenCase& c = GetParam();
    if (c.expectedCode == EACCES && geteuid() == 0) {
        // Root opens a node of mode 000: check at least the text the alert shows.
        const std::string text = BVEvdevOpenError("/dev/input/event9", EACCES).localizedDescription();
        EXPECT_NE(text.find("/dev/input/event9"), std::string::npos) << text;
        EXPECT_NE(text.find(c.textInDescription), std::string::npos) << text;
        GTEST_SKIP() << "running as root: the node itself cannot be made unreadable";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string node = dir.path().toStdString() + "/event7";
    if (c.mode >= 0) {
        std::ofstream(node) << "not an input device";
        ASSERT_EQ(::chmod(node.c_str(), static_cast<mode_t>(c.mode)), 0);
    }
    OVError error;
    EXPECT_EQ(BVEvdevDevice::open(node, true, &error), nullptr);
    EXPECT_EQ(error.domain, kBVEvdevErrorDomain);
    EXPECT_EQ(error.code, c.expectedCode);
    const std::string text = error.localizedDescription();
    EXPECT_NE(text.find(node), std::string::npos) << text;
    EXPECT_NE(text.find(c.textInDescription), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Nodes, EvdevOpenFailure, testing::Values(
    OpenCase{"NoSuchNode", -1, ENOENT, "cannot be opened"},
    OpenCase{"NotAnInputDevice", 0644, ENOTTY, "cannot be opened"},
    OpenCase{"NoPermission", 0000, EACCES, "udevadm control --reload"}));

TEST(EvdevDiscovery, NodeOrderIsNumeric) {
    EXPECT_TRUE(BVEvdevNodeLess("/dev/input/event2", "/dev/input/event10"));
    EXPECT_FALSE(BVEvdevNodeLess("/dev/input/event10", "/dev/input/event2"));
}

// Without a touch screen the source starts its reader and the hot-plug watch,
// receives nothing, reports no error, and stops cleanly (twice is harmless).
TEST(EvdevSource, WithoutTouchScreensIsIdleAndStopsCleanly) {
    if (!BVEvdevDiscovery().enumerate().empty()) GTEST_SKIP() << "this machine has input devices";
    OVError error;
    auto source = BVEvdevTouchInputSource::create({}, &error);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(error.domain.empty());
    EXPECT_FALSE(source->isReceivingTouchData());
    EXPECT_TRUE(source->deviceNode().empty());
    EXPECT_EQ(source->currentSenderInfo(), nullptr);
    std::atomic<int> reports{0};
    source->setReportObserver([&] { ++reports; });
    source->invalidate();
    source->invalidate();
    EXPECT_EQ(reports.load(), 0);
}

} // namespace
