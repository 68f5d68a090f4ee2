#include "framework/distribution/OVTrackingDataPool.h"

struct OVTrackingDataPool::Shared {
    OVBlockPoolRef blocks = OVBlockPool::create();
    mutable std::mutex mutex;  // guards the two fields below
    // Frames no one holds; its capacity is kept at least `made`, so giving a
    // frame back never allocates.
    std::vector<std::unique_ptr<OVTrackingData>> free;
    std::size_t made = 0;
};

// The deleter of a frame out of the pool: empties it (releasing its blobs)
// and puts it back.
struct OVTrackingDataPool::Recycle {
    std::shared_ptr<Shared> shared;
    void operator()(OVTrackingData* data) const noexcept {
        data->newTouches.clear();
        data->updatedTouches.clear();
        data->endedTouches.clear();
        data->source = 0;
        std::scoped_lock guard(shared->mutex);
        shared->free.emplace_back(data);
    }
};

OVTrackingDataPool::OVTrackingDataPool() : _shared(std::make_shared<Shared>()) {}
OVTrackingDataPool::~OVTrackingDataPool() = default;

std::shared_ptr<OVTrackingData> OVTrackingDataPool::frame() {
    std::unique_ptr<OVTrackingData> data;
    {
        std::scoped_lock guard(_shared->mutex);
        if (!_shared->free.empty()) {
            data = std::move(_shared->free.back());
            _shared->free.pop_back();
        } else {
            ++_shared->made;
            _shared->free.reserve(_shared->made);
        }
    }
    if (!data) data = std::make_unique<OVTrackingData>();
    OVTrackingData* raw = data.release();
    return std::shared_ptr<OVTrackingData>(raw, Recycle{_shared}, OVPoolAllocator<OVTrackingData>(_shared->blocks));
}

std::size_t OVTrackingDataPool::framesMade() const {
    std::scoped_lock guard(_shared->mutex);
    return _shared->made;
}
