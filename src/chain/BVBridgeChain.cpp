/*
 * Builds the chain around the polling loop and takes it apart again. The loop holds the center and
 * the labelizer, so each build step hands its object over and later steps fetch the center back
 * from there. Call buildCenter before launchOutputs: without a center the outputs still start but
 * are added to nothing.
 */
#include "src/chain/BVBridgeChain.h"

#include "src/chain/BVBlobLabelizer.h"
#include "src/app/BVSettings.h"

BVBridgeChain::BVBridgeChain(platform::UserDefaults& defaults) : _loop(defaults) {}

BVBridgeChain::~BVBridgeChain() { stop(); }

// The polling thread sorts and fans out each frame itself: one thread
// hand-over fewer per frame (the center's own thread stays idle).
void BVBridgeChain::buildCenter() {
    auto center = std::make_shared<OVTrackingDataDistributionCenter>();
    center->setSortsOnCallersThread(true);
    _loop.setDistributionCenter(std::move(center));
}

void BVBridgeChain::launchOutputs(const BVOutputLaunchContext& context,
                                  const std::vector<BVOutputRegistration>& outputs) {
    OVTrackingDataDistributionCenterRef center = _loop.distributionCenter();
    // Outputs of earlier calls stay in the list; with 2 kept and 3 new, only indexes 2 to 4 are
    // finished below.
    const std::size_t first = _outputs.size();
    for (const BVOutputRegistration& registration : outputs) {
        std::unique_ptr<BVOutput> output = registration.launch(context);
        // Skipped before either vector grows, which keeps names and outputs parallel.
        if (!output) continue;
        // Before the first frame: every output names the same TUIO source.
        output->distributor()->setSourceName(BVSettings::tuioSourceName(context.defaults));
        if (center) center->addDistributor(output->distributor());
        _outputNames.push_back(registration.name);
        _outputs.push_back(std::move(output));
    }
    for (std::size_t i = first; i < _outputs.size(); ++i) _outputs[i]->finishLaunch(context);
}

void BVBridgeChain::buildLabelizer() { _loop.setLabelizer(std::make_shared<BVBlobLabelizer>()); }

void BVBridgeChain::stop() {
    // The first call clears the loop's center, so the destructor's call after an explicit stop()
    // skips this block.
    if (OVTrackingDataDistributionCenterRef center = _loop.distributionCenter()) {
        {
            std::scoped_lock guard(center->lock());
            center->stopAllDistributors();
            center->invalidate();
        }
        _loop.setDistributionCenter(nullptr);
    }
    _loop.stop();
    _loop.join();
}

BVOutput* BVBridgeChain::output(const std::string& name) const {
    for (std::size_t i = 0; i < _outputs.size(); ++i)
        if (_outputNames[i] == name) return _outputs[i].get();
    return nullptr;
}
