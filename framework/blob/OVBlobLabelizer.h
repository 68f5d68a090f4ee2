#pragma once
// The base of every labelizer: links the blobs of one frame to the blobs of the
// same touches in the previous frame. It provides the three steps every
// labelizer performs (start, continue, end a touch); a subclass implements
// labelizeBlobs(), the matching itself.
//
// Threading: not safe for concurrent calls. Callers serialise every use under
// lock(), the labelizer's own lock (the polling thread does). The label
// factory's lock is taken inside it.

#include "framework/OVError.h"
#include "framework/blob/OVBlob.h"
#include "framework/blob/OVLabelFactory.h"
#include "platform/Locks.h"

#include <memory>

class OVBlobLabelizer;
using OVBlobLabelizerRef = std::shared_ptr<OVBlobLabelizer>;

class OVBlobLabelizer {
public:
    OVBlobLabelizer() = default;
    virtual ~OVBlobLabelizer() = default;
    OVBlobLabelizer(const OVBlobLabelizer&) = delete;
    OVBlobLabelizer& operator=(const OVBlobLabelizer&) = delete;

    // Starts a touch: a claimed label, marked new; isUpdate false.
    void initializeNewBlob(const OVBlobRef& blob);
    // Continues the touch of `oldBlob` in `newBlob`: shares the old label
    // (marked not new), copies the old center into previousCenter, takes over
    // the old times and computes the acceleration N - 2*O + P, per frame squared.
    void matchOldBlob(const OVBlobRef& oldBlob, const OVBlobRef& newBlob);
    // Ends a touch: gives its label back; the blob keeps the label object.
    void prepareUnmatchedBlobForRemoval(const OVBlobRef& blob);

    // Answers this frame's blobs, labelled, with isUpdate set; `unmatchedBlobs`
    // (when given) receives the previous frame's blobs whose touch ended.
    // `ignoreErrors` and `error` are for subclasses that can fail. The base
    // throws OVNotImplementedException.
    virtual OVBlobArray labelizeBlobs(const OVBlobArray& blobs, OVBlobArray* unmatchedBlobs, bool ignoreErrors,
                                      OVError* error = nullptr);
    // labelizeBlobs() into arrays the caller keeps from frame to frame:
    // `labelled` receives the labelled blobs, `unmatched` the ended ones (both
    // are replaced), so a labelizer that can avoid it makes no new array. The
    // base assigns labelizeBlobs()'s answer.
    virtual void labelizeBlobsInto(const OVBlobArray& blobs, OVBlobArray& labelled, OVBlobArray& unmatched) {
        labelled = labelizeBlobs(blobs, &unmatched, true, nullptr);
    }

    OVLabelFactory& labelFactory() { return _labelFactory; }
    platform::RecursiveMutex& lock() { return _lock; }

private:
    platform::RecursiveMutex _lock;
    OVLabelFactory _labelFactory;
};
