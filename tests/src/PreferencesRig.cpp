#include "PreferencesRig.h"

#include "framework/blob/OVBlob.h"
#include "framework/blob/OVBlobPoint.h"

#include <mutex>

namespace bridge_test {

::testing::AssertionResult PreferencesRig::start(platform::UserDefaults& store,
                                                 BVAlertPresenterRef presenter,
                                                 std::uint16_t oscPort, std::uint16_t flashPort) {
    osc = OVTUIOOSCTrackingDataDistributor::create();
    if (!osc->startDistributorWithObject(std::any{})) return ::testing::AssertionFailure() << "OSC output did not start";
    if (!osc->addTUIOClientAtHost(std::string("127.0.0.1"), oscPort))
        return ::testing::AssertionFailure() << "OSC target 127.0.0.1:" << oscPort << " refused";
    flash = OVFlashXMLTUIOTrackingDataDistributor::create();
    const OVFlashXMLTUIOStartConfiguration configuration{std::nullopt, flashPort};
    if (!flash->startDistributorWithObject(configuration))
        return ::testing::AssertionFailure() << "Flash XML server did not start on port " << flashPort;
    center = std::make_shared<OVTrackingDataDistributionCenter>();
    center->addDistributor(osc);
    center->addDistributor(flash);

    controller = std::make_unique<BVPreferencesController>(store, std::move(presenter));
    controller->setOscDistributor(osc);
    controller->setFlashXMLDistributor(flash);
    controller->showWindow();
    return ::testing::AssertionSuccess();
}

void PreferencesRig::stop() {
    controller.reset();
    if (!center) return;
    {
        std::scoped_lock lock(center->lock());
        center->stopAllDistributors();
        center->invalidate();
    }
    center.reset();
}

void PreferencesRig::pumpFrame() {
    if (!_label) _label = OVBlobLabel::labelWithInteger(1);
    _x += 10;
    auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(_x, 300));
    blob->setLabel(_label);
    blob->setIsUpdate(_pumped++ > 0);
    std::scoped_lock lock(center->lock());
    center->distributeTrackingDataForActiveBlobs({blob}, {});
}

} // namespace bridge_test
