#pragma once
// Adding and replacing TUIO/OSC targets without waiting for the name lookup.
//
// The shell uses these at launch (the other outputs and the window go on while
// the OSC target's host is looked up) and for a Preferences change (the old
// target keeps every frame until the new host is resolved, and stays when it
// does not resolve). A stop or a quit cancels the returned lookup and goes on
// at once; a lookup of a distributor that is gone reports nothing.
//
// Threading: start from any thread; the completion runs on the main thread,
// never inside the call and never after cancel() returned on the main thread.

#include "framework/OVError.h"
#include "framework/net/OVNameResolver.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"

#include <cstdint>
#include <functional>
#include <string>

// The error code of a target whose host did not resolve (domain kOVErrorDomain).
inline constexpr int OVErrorTUIOTargetHostDidNotResolve = 1061;
// The error code of a target whose address and port are a target already.
inline constexpr int OVErrorTUIOTargetAlreadyThere = 1062;
// The error code of a target of a transport or profile the output cannot send.
inline constexpr int OVErrorTUIOTargetNotSendable = 1063;

// `added` is the target now in the distributor, or null; then `error` says why
// (a host that did not resolve, a target already there, no thread for the lookup).
using OVTUIOOSCTargetCompletion =
    std::function<void(const OVTUIOOSCTrackingDataReceiverRef& added, const OVError& error)>;

// The same for a target of any form; one the output cannot send
// (canSendTo()) is reported with OVErrorTUIOTargetNotSendable after its lookup.
OVNameLookupRef OVAddTUIOTargetAsync(const OVTUIOOSCTrackingDataDistributorRef& distributor,
                                     const OVTUIOTargetAddress& target, OVTUIOOSCTargetCompletion completion);
OVNameLookupRef OVReplaceTUIOTargetAsync(const OVTUIOOSCTrackingDataDistributorRef& distributor,
                                         const OVTUIOOSCTrackingDataReceiverRef& previous,
                                         const OVTUIOTargetAddress& target, OVTUIOOSCTargetCompletion completion);

// Looks up `host`, then adds the target host:port. A target already there
// (the same id, or the same address and port under another name) is refused.
OVNameLookupRef OVAddTUIOClientAtHostAsync(const OVTUIOOSCTrackingDataDistributorRef& distributor,
                                           const std::string& host, std::uint16_t port,
                                           OVTUIOOSCTargetCompletion completion);

// Looks up `host`, then puts the target host:port in place of `previous`
// (null: nothing to replace). `previous` keeps its frames until then and
// stays when the new target cannot be added. A new target that goes to the
// same address and port as `previous` replaces it.
OVNameLookupRef OVReplaceTUIOClientAsync(const OVTUIOOSCTrackingDataDistributorRef& distributor,
                                         const OVTUIOOSCTrackingDataReceiverRef& previous, const std::string& host,
                                         std::uint16_t port, OVTUIOOSCTargetCompletion completion);
