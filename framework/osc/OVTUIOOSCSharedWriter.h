#pragma once
// The profile writers shared by the transport calls of an output (its
// frames, keep-alives and last frame), one per profile, made when a target or
// client first asks for that profile, with the time-tag choice those bundles
// carry. Each buffer is reused from frame to frame, so in steady state writing
// a frame allocates nothing.
//
// Threading: write() from any thread; calls are serialised by the writer's
// mutex, held while `use` runs. Lock order: an output's run transport mutex,
// then this one, then the receiver table and the sockets. `use` must not take
// the output's own lock(). setImmediateTimeTags() from any thread.

#include "framework/osc/OVTUIOFrameWriter.h"
#include "framework/osc/OVTUIOOSCFrameWriter.h"
#include "framework/tuio/OVTUIOTargetAddress.h"
#include "platform/Clock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class OVTUIOOSCSharedWriter {
public:
    // The fseq value of a redundant (keep-alive) 2Dcur bundle: -1 on the wire.
    static constexpr std::uint32_t kKeepAliveFrameNumber = 0xFFFFFFFFu;

    // True: OSC's "immediately" time tag; false: the time of writing.
    void setImmediateTimeTags(bool immediate) { _immediate.store(immediate, std::memory_order_relaxed); }
    bool immediateTimeTags() const { return _immediate.load(std::memory_order_relaxed); }
    std::uint64_t timeTagNow() const {
        return immediateTimeTags() ? OVTUIOOSCFrameWriter::kImmediateTimeTag
                                   : LWOSCDataUtilities::ntpTimeTagFromDate(platform::now());
    }

    // Writes the 2Dcur frame and calls use(const LWOSCData&) with its bytes,
    // valid during that call only. `frameNumber` goes out as it is.
    template <typename Use>
    void write(const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t frameNumber, Use&& use) {
        const std::uint64_t timeTag = timeTagNow();
        std::scoped_lock guard(_guard);
        use(writerLocked(OVTUIOProfile::cursor2D).writeFrameWithTimeTag(living, moved, frameNumber, timeTag));
    }
    // The same in a profile; for a keep-alive (`keepAlive`) `frameNumber` is
    // the last frame's, and the profile's keep-alive number goes out.
    template <typename Use>
    void write(OVTUIOProfile profile, const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t frameNumber,
               bool keepAlive, Use&& use) {
        const std::uint64_t timeTag = timeTagNow();
        std::scoped_lock guard(_guard);
        OVTUIOFrameWriter& writer = writerLocked(profile);
        if (keepAlive) frameNumber = writer.keepAliveFrameNumber(frameNumber);
        use(writer.writeFrameWithTimeTag(living, moved, frameNumber, timeTag));
    }

private:
    OVTUIOFrameWriter& writerLocked(OVTUIOProfile profile) {
        auto& writer = _writers[OVTUIOProfileIndex(profile)];
        if (!writer) writer = OVMakeTUIOFrameWriter(profile);
        return *writer;
    }

    std::atomic<bool> _immediate{false};
    std::mutex _guard;   // leaf: guards _writers
    std::array<std::unique_ptr<OVTUIOFrameWriter>, kOVTUIOProfileCount> _writers;
};
