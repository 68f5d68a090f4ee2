/*
 * Builds a cursor frame as a tree of LWOSC objects: a bundle holding source, alive, set and fseq
 * messages, all on one address. The address and source message are shared by the bundles, while
 * the alive, fseq and bundle objects are made for the frame. The overload without a time reads the
 * clock and passes on to the one that assembles the packets, whose order receivers depend on.
 */
#include "framework/osc/OVTUIOOSCBundle.h"

#include "framework/osc/OVBlobTUIOOSC.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "platform/Clock.h"

const LWOSCAddressRef& OVTUIOOSCBundle::tuioProfileAddress() {
    static const LWOSCAddressRef address = LWOSCAddress::addressWithString(kOVTUIOProfileAddressString);
    return address;
}

// The initialiser runs at the first call, so the source name has to be settled by then; a name
// changed later does not reach the message. As callers get the same object, nothing may be
// attached to it afterwards.
const LWOSCMessageRef& OVTUIOOSCBundle::tuioSourceMessage() {
    static const LWOSCMessageRef message = [] {
        auto made = LWOSCMessage::messageWithLWOSCAddress(tuioProfileAddress());
        const std::string& name = OVTUIOConstantsSourceName();
        if (!name.empty()) {
            made->attachArgument(LWOSCArgument::argumentWithString(kOVTUIOSourceArgumentName));
            made->attachArgument(LWOSCArgument::argumentWithString(std::string_view(name)));
        }
        return made;
    }();
    return message;
}

LWOSCMessageRef OVTUIOOSCBundle::tuioAliveMessageForBlobs(const OVBlobArray& blobs) {
    auto message = LWOSCMessage::messageWithLWOSCAddress(tuioProfileAddress());
    // One slot for the "alive" word and one per blob: three blobs reserve 4. With no blobs the
    // word goes out alone, which tells clients that no touch is left.
    message->reserveArguments(1 + blobs.size());
    message->attachStringValue(kOVTUIOAliveArgumentName);
    // The value of each blob's tuioAliveArgument, attached as a value.
    for (const OVBlobRef& blob : blobs) message->attachIntValue(blob->label()->intLabel());
    return message;
}

LWOSCMessageRef OVTUIOOSCBundle::tuioFrameSequenceNumberMessageForFrameNumber(std::int32_t frameNumber) {
    auto message = LWOSCMessage::messageWithLWOSCAddress(tuioProfileAddress());
    message->reserveArguments(2);
    message->attachStringValue(kOVTUIOFrameSequenceNumberArgumentName);
    message->attachIntValue(frameNumber);
    return message;
}

LWOSCBundleRef OVTUIOOSCBundle::tuioBundleForFrameNumber(std::int32_t frameNumber, const OVBlobArray& activeBlobs,
                                                         const OVBlobArray& movedBlobs) {
    return tuioBundleForFrameNumber(frameNumber, activeBlobs, movedBlobs, platform::now());
}

LWOSCBundleRef OVTUIOOSCBundle::tuioBundleForFrameNumber(std::int32_t frameNumber, const OVBlobArray& activeBlobs,
                                                         const OVBlobArray& movedBlobs, double timeStamp) {
    auto bundle = LWOSCBundle::bundleWithTimestamp(timeStamp);
    // The 3 are source, alive and fseq, so two moved blobs make 5 packets.
    bundle->reservePackets(3 + movedBlobs.size());
    bundle->attachPacket(tuioSourceMessage());
    // Alive before the sets: clients that read the messages in order drop a
    // set for a session id that no alive has announced yet.
    bundle->attachPacket(tuioAliveMessageForBlobs(activeBlobs));
    // A blob that is active but did not move appears in alive only; with nothing moved the bundle
    // has no set.
    for (const OVBlobRef& blob : movedBlobs) bundle->attachPacket(OVBlobTUIOOSC::tuioSetMessageForCurrentState(*blob));
    // The frame number closes the frame, so it follows the sets it belongs to.
    bundle->attachPacket(tuioFrameSequenceNumberMessageForFrameNumber(frameNumber));
    return bundle;
}
