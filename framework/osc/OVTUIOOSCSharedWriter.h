#pragma once
// The profile writers shared by the transport calls of an output (its
// frames, keep-alives and last frame), one per TUIO source and profile, made
// when a frame of that source first goes to a target or client of that
// profile (each source's name written in once, OVTUIOFrameSource), with the time-tag choice those bundles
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
#include <string>
#include <string_view>
#include <optional>
#include <vector>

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

    // Frames from now on carry this source name, in every profile.
    void setSourceName(std::string_view name) {
        std::scoped_lock guard(_guard);
        _sourceName.assign(name);
        _hasSourceName = true;
        _sources.clear();
    }

    // Writes the 2Dcur frame and calls use(const LWOSCData&) with its bytes,
    // valid during that call only. `frameNumber` goes out as it is.
    template <typename Use>
    void write(const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t frameNumber, Use&& use) {
        const std::uint64_t timeTag = timeTagNow();
        std::scoped_lock guard(_guard);
        use(writerLocked(OVTUIOProfile::cursor2D, 0).writeFrameWithTimeTag(living, moved, frameNumber, timeTag));
    }
    // The same in a profile; for a keep-alive (`keepAlive`) `frameNumber` is
    // the last frame's, and the profile's keep-alive number goes out.
    // `source` is the frame's TUIO source number (0: the output's one).
    template <typename Use>
    void write(OVTUIOProfile profile, const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t frameNumber,
               bool keepAlive, Use&& use, std::uint32_t source = 0) {
        const std::uint64_t timeTag = timeTagNow();
        std::scoped_lock guard(_guard);
        OVTUIOFrameWriter& writer = writerLocked(profile, source);
        if (keepAlive) frameNumber = writer.keepAliveFrameNumber(frameNumber);
        use(writer.writeFrameWithTimeTag(living, moved, frameNumber, timeTag));
    }
    // Calls use(OVTUIOFrameWriter&, std::uint32_t frameNumber, std::uint64_t
    // timeTag) with the profile's writer, the number the frame carries (a
    // keep-alive's as the profile marks it) and the time tag every bundle of
    // it carries: a frame written in several parts writes them all in one call.
    template <typename Use>
    void withWriter(OVTUIOProfile profile, std::uint32_t frameNumber, bool keepAlive, Use&& use,
                    std::uint32_t source = 0) {
        const std::uint64_t timeTag = timeTagNow();
        std::scoped_lock guard(_guard);
        OVTUIOFrameWriter& writer = writerLocked(profile, source);
        if (keepAlive) frameNumber = writer.keepAliveFrameNumber(frameNumber);
        use(writer, frameNumber, timeTag);
    }

private:
    using Writers = std::array<std::unique_ptr<OVTUIOFrameWriter>, kOVTUIOProfileCount>;
    struct SourceWriters {
        std::uint32_t source;
        Writers writers;
    };
    OVTUIOFrameWriter& writerLocked(OVTUIOProfile profile, std::uint32_t source) {
        // A handful of sources at most: a look through the list.
        SourceWriters* entry = nullptr;
        for (SourceWriters& each : _sources)
            if (each.source == source) entry = &each;
        if (!entry) entry = &_sources.emplace_back(SourceWriters{source, {}});
        auto& writer = entry->writers[OVTUIOProfileIndex(profile)];
        if (!writer) {
            writer = OVMakeTUIOFrameWriter(profile, _hasSourceName ? std::optional<std::string_view>(_sourceName)
                                                                   : std::nullopt, source);
        }
        return *writer;
    }

    std::atomic<bool> _immediate{false};
    std::mutex _guard;   // leaf: guards _writers and the source name
    std::string _sourceName;
    bool _hasSourceName = false;   // else the application's
    std::vector<SourceWriters> _sources;   // kept: writers are reused from frame to frame
};
