#include "src/app/AppDelegateEventLog.h"

#include "src/chain/BVBridgeChain.h"
#include "src/outputs/BVOutput.h"

#include "framework/tuio/OVTUIOTrackingDataDistributor.h"
#include "platform/Log.h"

#include <variant>

void AppDelegateEventLog::watchOutputs(BVBridgeChain& chain, const std::vector<BVOutputRegistration>& outputs) {
    for (const BVOutputRegistration& registration : outputs) {
        BVOutput* output = chain.output(registration.name);
        BVOutputDistributorRef distributor = output ? output->distributor() : nullptr;
        if (!distributor || !distributor->isRunning()) {
            // Why, in the words the window's state line uses (a failed start,
            // or an output turned off by its setting).
            const BVOutputState state = output ? output->state() : BVOutputState{};
            const std::string& reason = state.reason;
            if (state.off) {
                platform::log(platform::LogLevel::Info, "output " + registration.name + " is off: " + reason);
                continue;
            }
            platform::log(platform::LogLevel::Warning,
                          "output " + registration.name + " is not running" + (reason.empty() ? "" : ": " + reason));
            continue;
        }
        // An output that is started but has nowhere to send yet (the OSC
        // output while its targets are looked up) says so when it knows.
        platform::log(platform::LogLevel::Info, "output " + registration.name + " started");
        // An output that already hears its own receivers (the WebSocket
        // output) logs their comings and goings itself.
        if (!distributor->delegate()) distributor->setDelegate(this);
    }
}

void AppDelegateEventLog::unwatch(BVBridgeChain& chain, const std::vector<BVOutputRegistration>& outputs) {
    for (const BVOutputRegistration& registration : outputs) {
        BVOutput* output = chain.output(registration.name);
        BVOutputDistributorRef distributor = output ? output->distributor() : nullptr;
        // Waits for a call in progress (the delegate lock is held around it).
        if (distributor && distributor->delegate() == this) distributor->setDelegate<AppDelegateEventLog>(nullptr);
    }
}

std::string AppDelegateEventLog::receiverName(const OVTrackingDataReceiverRef& receiver) {
    if (!receiver) return {};
    const OVReceiverInfo& info = receiver->infoDictionary();
    for (const std::string& key : {kOrvaneTrackingReceiverInfoHumanReadableName, kOrvaneTrackingReceiverInfoName}) {
        auto it = info.find(key);
        if (it != info.end() && std::holds_alternative<std::string>(it->second)) return std::get<std::string>(it->second);
    }
    return receiver->receiverID();
}

void AppDelegateEventLog::trackingDataDistributorReceiverDidConnect(OVTrackingDataDistributor*,
                                                                    const OVTrackingDataReceiverRef& receiver) {
    if (platform::isVerboseLogging()) platform::log(platform::LogLevel::Info, "receiver added: " + receiverName(receiver));
}

void AppDelegateEventLog::trackingDataDistributorReceiverDidDisconnect(OVTrackingDataDistributor*,
                                                                       const OVTrackingDataReceiverRef& receiver) {
    if (platform::isVerboseLogging()) platform::log(platform::LogLevel::Info, "receiver removed: " + receiverName(receiver));
}

void AppDelegateEventLog::trackingDataDistributorReceiverDidDie(OVTrackingDataDistributor*,
                                                                const OVTrackingDataReceiverRef& receiver) {
    if (platform::isVerboseLogging()) platform::log(platform::LogLevel::Info, "receiver gone: " + receiverName(receiver));
}
