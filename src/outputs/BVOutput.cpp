#include "src/outputs/BVOutput.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "src/outputs/flashxml/BVFlashXMLOutput.h"
#include "src/outputs/osc/BVOSCOutput.h"
#include "src/outputs/tcp/BVTUIOTCPOutput.h"
#include "src/outputs/websocket/BVWebSocketOutput.h"

// A new output is registered here, in the place of launch order it takes.
const std::vector<BVOutputRegistration>& BVBuiltInOutputs() {
    static const std::vector<BVOutputRegistration> outputs{
        BVOSCOutput::registration(),
        BVFlashXMLOutput::registration(),
        BVWebSocketOutput::registration(),
        BVTUIOTCPOutput::registration(),
    };
    return outputs;
}

std::string BVPortRemedy(const BVOutputLaunchContext& context, const std::string& option, const std::string& key) {
    return context.showsWindows ? BVLocalized("SetupPortRemedyWindow")
                                : BVLocalizedFormat("SetupPortRemedyHeadless", {option, key});
}

BVOutputState BVOutput::state() const {
    BVOutputState state;
    if (const BVOutputDistributorRef& running = distributor()) {
        state.running = running->isRunning();
        state.framesSent = running->framesDistributed();
    }
    if (!state.running) state.reason = BVLocalized("OutputStateStopped");
    return state;
}

platform::ObservationRef BVBindMotionThreshold(platform::UserDefaults& defaults,
                                               const BVOutputDistributorRef& distributor) {
    // At once, also when nothing is stored or registered (the bind calls
    // only with a value): no output runs on the framework's own default.
    distributor->setMotionThreshold(BVSettings::pixelsForMotion(defaults));
    std::weak_ptr<OVTUIOTrackingDataDistributor> target = distributor;
    platform::UserDefaults* store = &defaults;
    return defaults.bind(PrefKeyPixelsForMotion, [target, store](const platform::DefaultsValue& value) {
        if (auto strong = target.lock()) strong->setMotionThreshold(BVSettings::pixelsForMotion(value, *store));
    });
}
