#pragma once
// One OVTUIOOSCFrameWriter shared by the transport calls of an output (its
// frames, keep-alives and last frame), with the time-tag choice those bundles
// carry. The buffer is reused from frame to frame, so in steady state writing
// a frame allocates nothing.
//
// Threading: write() from any thread; calls are serialised by the writer's
// mutex, held while `use` runs. Lock order: an output's run transport mutex,
// then this one, then the receiver table and the sockets. `use` must not take
// the output's own lock(). setImmediateTimeTags() from any thread.

#include "framework/osc/OVTUIOOSCFrameWriter.h"
#include "platform/Clock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

class OVTUIOOSCSharedWriter {
public:
    // The fseq value of a redundant (keep-alive) bundle: -1 on the wire.
    static constexpr std::uint32_t kKeepAliveFrameNumber = 0xFFFFFFFFu;

    // True: OSC's "immediately" time tag; false: the time of writing.
    void setImmediateTimeTags(bool immediate) { _immediate.store(immediate, std::memory_order_relaxed); }
    bool immediateTimeTags() const { return _immediate.load(std::memory_order_relaxed); }

    // Frames from now on carry this source name (see OVTUIOOSCFrameWriter).
    void setSourceName(std::string_view name) {
        std::scoped_lock guard(_guard);
        _writer = OVTUIOOSCFrameWriter(name);
    }

    // Writes the frame and calls use(const LWOSCData&) with its bytes, valid
    // during that call only.
    template <typename Use>
    void write(const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t frameNumber, Use&& use) {
        withWriter([&](OVTUIOOSCFrameWriter& writer, std::uint64_t timeTag) {
            use(writer.writeFrameWithTimeTag(living, moved, frameNumber, timeTag));
        });
    }
    // Calls use(OVTUIOOSCFrameWriter&, std::uint64_t timeTag) with the writer
    // and the time tag every bundle of this frame carries (a frame written in
    // several parts writes them all inside one call).
    template <typename Use>
    void withWriter(Use&& use) {
        const std::uint64_t timeTag = immediateTimeTags() ? OVTUIOOSCFrameWriter::kImmediateTimeTag
                                                          : LWOSCDataUtilities::ntpTimeTagFromDate(platform::now());
        std::scoped_lock guard(_guard);
        use(_writer, timeTag);
    }

private:
    std::atomic<bool> _immediate{false};
    std::mutex _guard;   // leaf: guards _writer
    OVTUIOOSCFrameWriter _writer;
};
