// The outputs follow "KeepAliveInterval" and "OSCTimeTags": the stored value
// at launch and every later change, with the fallback for a value that is
// not usable.

#include "src/app/BVPreferenceKeys.h"
#include "src/ui/BVPreferencesController.h"
#include "src/outputs/flashxml/BVFlashXMLOutput.h"
#include "src/outputs/osc/BVOSCOutput.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each output is built once and the store is then changed under it, so the later checks pass only
// if a change reaches a distributor that already exists. No event loop runs between a store and
// its check, so the new value must be visible at once.
TEST(BVTUIOOutputSettingsTest, OutputsFollowKeepAliveIntervalAndOSCTimeTags) {
    QTemporaryDir dir;
    platform::UserDefaults defaults((dir.path() + "/settings.conf").toStdString());
    BVPreferencesController::registerDefaults(defaults);
    defaults.setDouble(PrefKeyKeepAliveInterval, 0.25);
    defaults.setString(PrefKeyOSCTimeTags, "immediate");
    // The alert callback is null; finishLaunch is not called on either output here.
    const BVOutputLaunchContext context{defaults, nullptr, std::string("127.0.0.1")};
    BVOSCOutput osc(context);
    BVFlashXMLOutput flash(context);
    EXPECT_DOUBLE_EQ(osc.distributor()->keepAliveInterval(), 0.25);
    EXPECT_DOUBLE_EQ(flash.distributor()->keepAliveInterval(), 0.25);
    EXPECT_TRUE(osc.oscDistributor()->immediateTimeTags());

    // 0 is the lower end of the accepted range, so it must arrive as 0 and not become the fallback
    // of 1.0.
    defaults.setDouble(PrefKeyKeepAliveInterval, 0);
    defaults.setString(PrefKeyOSCTimeTags, "frame");
    EXPECT_DOUBLE_EQ(osc.distributor()->keepAliveInterval(), 0.0) << "0 turns it off";
    EXPECT_DOUBLE_EQ(flash.distributor()->keepAliveInterval(), 0.0);
    EXPECT_FALSE(osc.oscDistributor()->immediateTimeTags());

    // 600 gives 1.0: it is neither clamped to 60 nor ignored in favour of the previous 0.
    defaults.setDouble(PrefKeyKeepAliveInterval, 600);   // outside 0-60: the fallback
    defaults.removeObject(PrefKeyOSCTimeTags);
    EXPECT_DOUBLE_EQ(osc.distributor()->keepAliveInterval(), 1.0);
    EXPECT_FALSE(osc.oscDistributor()->immediateTimeTags());
}

} // namespace
