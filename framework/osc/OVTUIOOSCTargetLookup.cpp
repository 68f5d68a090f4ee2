/*
 * Resolves a target's host asynchronously, then puts the new target into the distributor and takes
 * the replaced one out. The other entry points funnel into OVReplaceTUIOTargetAsync, where a null
 * previous target means a plain add. Its callback builds the receiver from the resolved address,
 * lets swapIn change the table and hands the completion either the added target or an error
 * derived from how far the attempt got.
 */
#include "framework/osc/OVTUIOOSCTargetLookup.h"

#include "framework/OVLocalizedFormat.h"

#include <memory>

namespace {

// The flags are tested in order: a refused thread wins, then a duplicate, and with neither set the
// host counts as unresolved.
OVError targetError(const std::string& host, std::uint16_t port, bool threadRefused, bool duplicate) {
    if (threadRefused)
        return OVError::make(kOVErrorDomain, OVErrorCouldNotStartThread,
                             platform::localizedString("OVThreadCouldNotStartDescription",
                                                       "The system refused to start another thread."));
    if (duplicate)
        return OVError::make(kOVErrorDomain, OVErrorTUIOTargetAlreadyThere,
                             OVLocalizedFormat("OVTUIOTargetAlreadyThereDescription",
                                               "The TUIO/OSC target %1 port %2 is already there.",
                                               {host, std::to_string(port)}));
    return OVError::make(kOVErrorDomain, OVErrorTUIOTargetHostDidNotResolve,
                         OVLocalizedFormat("OVTUIOTargetHostDidNotResolveDescription",
                                           "The host %1 could not be found.", {host}));
}

// Main thread, once the host is resolved: the new target goes in, then the
// previous one goes out (first out when both have the same id).
OVTUIOOSCTrackingDataReceiverRef swapIn(OVTUIOOSCTrackingDataDistributor& distributor,
                                        const OVTUIOOSCTrackingDataReceiverRef& previous,
                                        const OVTUIOOSCTrackingDataReceiverRef& next) {
    // The same target under another name ("localhost" for "127.0.0.1") takes
    // the previous one's place the same way.
    const bool sameID = previous && (previous->receiverID() == next->receiverID() ||
                                     previous->sendsToSameEndpointAs(*next));
    if (sameID) distributor.removeTUIOClient(previous);
    if (!distributor.addTUIOClient(next)) {
        // Only this case needs undoing; otherwise the previous target has not left the table.
        if (sameID) distributor.addTUIOClient(previous);
        return nullptr;
    }
    // Removed only after the add succeeded, so for a moment both are in the table and a failed add
    // costs the previous target no frames.
    if (previous && !sameID) distributor.removeTUIOClient(previous);
    return next;
}

} // namespace

OVNameLookupRef OVReplaceTUIOClientAsync(const OVTUIOOSCTrackingDataDistributorRef& distributor,
                                         const OVTUIOOSCTrackingDataReceiverRef& previous, const std::string& host,
                                         std::uint16_t port, OVTUIOOSCTargetCompletion completion) {
    return OVReplaceTUIOTargetAsync(distributor, previous, OVTUIOTargetAddress{host, port}, std::move(completion));
}

OVNameLookupRef OVReplaceTUIOTargetAsync(const OVTUIOOSCTrackingDataDistributorRef& distributor,
                                         const OVTUIOOSCTrackingDataReceiverRef& previous,
                                         const OVTUIOTargetAddress& target, OVTUIOOSCTargetCompletion completion) {
    // A pending lookup must not keep the distributor alive; when it is gone, the callback returns
    // without calling the completion.
    std::weak_ptr<OVTUIOOSCTrackingDataDistributor> weak = distributor;
    return OVResolveNameAsync(target.host, [weak, previous, target, completion = std::move(completion)](
                                               std::optional<std::uint32_t> address, bool threadRefused) {
        auto owner = weak.lock();
        if (!owner) return;
        OVTUIOOSCTrackingDataReceiverRef added;
        if (address) {
            if (auto next = OVTUIOOSCTrackingDataReceiver::createForTarget(target, *address))
                added = swapIn(*owner, previous, next);
        }
        // An empty completion is allowed; the swap has been made by now.
        if (!completion) return;
        // addTUIOClient gives the same false for an unsendable target as for a duplicate, so
        // canSendTo is asked again here. Without this, a resolved target with a transport other
        // than udp would be reported as already there.
        if (!added && address && !OVTUIOOSCTrackingDataDistributor::canSendTo(target)) {
            completion(nullptr, OVError::make(kOVErrorDomain, OVErrorTUIOTargetNotSendable,
                                              OVLocalizedFormat("OVTUIOTargetNotSendableDescription",
                                                                "TUIO cannot be sent to %1 with %2 by this output.",
                                                                {target.text(), target.protocolText()})));
            return;
        }
        completion(added, added ? OVError{}
                                : targetError(target.host, static_cast<std::uint16_t>(target.port), threadRefused,
                                              address.has_value()));
    });
}

// With no previous target, swapIn skips both removals and the restore, so a failed add leaves the
// table as it was.
OVNameLookupRef OVAddTUIOTargetAsync(const OVTUIOOSCTrackingDataDistributorRef& distributor,
                                     const OVTUIOTargetAddress& target, OVTUIOOSCTargetCompletion completion) {
    return OVReplaceTUIOTargetAsync(distributor, nullptr, target, std::move(completion));
}

OVNameLookupRef OVAddTUIOClientAtHostAsync(const OVTUIOOSCTrackingDataDistributorRef& distributor,
                                           const std::string& host, std::uint16_t port,
                                           OVTUIOOSCTargetCompletion completion) {
    return OVReplaceTUIOClientAsync(distributor, nullptr, host, port, std::move(completion));
}
