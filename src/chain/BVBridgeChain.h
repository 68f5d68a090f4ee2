#pragma once
// The chain the bridge runs: touch source -> labelizer -> distribution center
// -> outputs, driven by the polling loop. Built from the settings in launch
// order, in steps, because launch may be cut short between them (a quit while
// a launch alert is open): the center, then every registered output (started,
// added to the center, then finished: the OSC target), then the labelizer and
// the running loop, and last the touch source. The program, the benchmarks
// and the end-to-end tests build it the same way.
//
// Threads: every operation on the main thread (the loop runs its own thread).
//
// Teardown (stop(), or the destructor): the center stops every distributor and
// is invalidated under its own lock, which a polling cycle takes around
// handing a frame on; then the loop is stopped and joined. The outputs go
// last, so their distributors outlive every cycle.

#include "src/outputs/BVOutput.h"
#include "src/chain/BVPollingLoop.h"

#include "framework/distribution/OVTrackingDataDistributionCenter.h"

#include <memory>
#include <string>
#include <vector>

class BVBridgeChain {
public:
    explicit BVBridgeChain(platform::UserDefaults& defaults);
    ~BVBridgeChain();
    BVBridgeChain(const BVBridgeChain&) = delete;
    BVBridgeChain& operator=(const BVBridgeChain&) = delete;

    // ---- Building, in this order -------------------------------------------
    void buildCenter();
    // Starts each registered output and adds it to the center, then finishes
    // the launch of each. A failure goes to `context.alert`; launch goes on.
    void launchOutputs(const BVOutputLaunchContext& context,
                       const std::vector<BVOutputRegistration>& outputs = BVBuiltInOutputs());
    // The touch-label labelizer; the loop is started by its owner
    // (pollingLoop().start()), once the loop's timing is set.
    void buildLabelizer();
    void setInputSource(BVTouchInputSourceRef source) { _loop.setInputSource(std::move(source)); }

    // Stops the center and its distributors, then the loop (and waits for it).
    void stop();

    BVPollingLoop& pollingLoop() { return _loop; }
    const BVPollingLoop& pollingLoop() const { return _loop; }
    OVTrackingDataDistributionCenterRef distributionCenter() const { return _loop.distributionCenter(); }
    // The outputs in launch order, and one by its registered name (or null).
    const std::vector<std::unique_ptr<BVOutput>>& outputs() const { return _outputs; }
    BVOutput* output(const std::string& name) const;
    template <typename Output>
    Output* output() const {
        for (const auto& output : _outputs)
            if (auto* typed = dynamic_cast<Output*>(output.get())) return typed;
        return nullptr;
    }

private:
    std::vector<std::string> _outputNames;  // parallel to _outputs
    std::vector<std::unique_ptr<BVOutput>> _outputs;
    BVPollingLoop _loop;  // destroyed first: joins the polling thread
};
