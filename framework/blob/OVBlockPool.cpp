#include "framework/blob/OVBlockPool.h"

OVBlockPoolRef OVBlockPool::create() {
    return OVBlockPoolRef(new OVBlockPool(), [](OVBlockPool* pool) { pool->ownersGone(); });
}

void* OVBlockPool::allocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > kLargestBlock) return ::operator new(bytes);
    const std::size_t sizeClass = classOf(bytes);
    std::scoped_lock guard(_mutex);
    if (_credits == 0) {
        _outstanding.fetch_add(kCreditBatch, std::memory_order_relaxed);
        _credits = kCreditBatch;
    }
    --_credits;
    FreeBlock* block = _local[sizeClass];
    // The local list ran dry: everything freed since the last refill at once.
    if (block == nullptr) block = _shared[sizeClass].exchange(nullptr, std::memory_order_acquire);
    if (block == nullptr) return grow(sizeClass);
    _local[sizeClass] = block->next;
    return block;
}

void OVBlockPool::deallocate(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes == 0) bytes = 1;
    if (bytes > kLargestBlock) {
        ::operator delete(block);
        return;
    }
    auto* freed = static_cast<FreeBlock*>(block);
    std::atomic<FreeBlock*>& head = _shared[classOf(bytes)];
    FreeBlock* top = head.load(std::memory_order_relaxed);
    do {
        freed->next = top;
    } while (!head.compare_exchange_weak(top, freed, std::memory_order_release, std::memory_order_relaxed));
    settle(1);
}

void OVBlockPool::settle(std::int64_t count) noexcept {
    // acq_rel: whoever brings the count to zero sees every other thread's
    // last use of the pool before it deletes it.
    if (_outstanding.fetch_sub(count, std::memory_order_acq_rel) == count) delete this;
}

void OVBlockPool::ownersGone() noexcept {
    std::int64_t unused = 0;
    {
        std::scoped_lock guard(_mutex);
        unused = _credits;
        _credits = 0;
    }
    settle(unused + kOwnersShare);
}

void* OVBlockPool::grow(std::size_t sizeClass) {
    const std::size_t blockSize = (sizeClass + 1) * kGranule;
    auto chunk = std::make_unique<std::byte[]>(blockSize * kBlocksPerChunk);
    std::byte* first = chunk.get();
    _chunks.push_back(std::move(chunk));
    for (std::size_t i = kBlocksPerChunk; i-- > 1;) {
        auto* block = reinterpret_cast<FreeBlock*>(first + i * blockSize);
        block->next = _local[sizeClass];
        _local[sizeClass] = block;
    }
    _blocksMade += kBlocksPerChunk;
    return first;
}

std::size_t OVBlockPool::blocksMade() const {
    std::scoped_lock guard(_mutex);
    return _blocksMade;
}

std::size_t OVBlockPool::blocksInUse() const {
    std::scoped_lock guard(_mutex);
    std::size_t free = 0;
    for (std::size_t c = 0; c < kClasses; ++c) {
        for (const FreeBlock* b = _local[c]; b != nullptr; b = b->next) ++free;
        for (const FreeBlock* b = _shared[c].load(std::memory_order_acquire); b != nullptr; b = b->next) ++free;
    }
    return _blocksMade - free;
}
