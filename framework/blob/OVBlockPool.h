#pragma once
// Memory reused from frame to frame: fixed-size blocks in a few size classes,
// made in chunks and never given back to the system while the pool lives.
// Shared objects are made in it with std::allocate_shared and OVPoolAllocator,
// so an object and its control block are one block, and a frame's blobs cost
// no heap allocation once the pool has grown to the frame's size.
//
// Threading: allocate() from any thread, while the pool is owned (pops and
// growth are serialised by the pool's mutex); deallocate() from any thread,
// without a lock. A freed block is pushed onto its class's shared list (a
// lock-free push); the allocating side keeps a list of its own and takes the
// whole shared list at once when that runs dry (one exchange), so the threads
// that free and the one that allocates meet on a shared cache line once per
// refill, not once per block. No pop ever competes with another pop, so the
// lists have no ABA problem.
//
// Lifetime: the pool outlives every block it handed out. Its owners hold it
// by OVBlockPoolRef; once the last of them lets go, the pool is deleted when
// its last outstanding block comes back (at once if none is out), on
// whichever thread gives it back. So an object still held by a queued frame
// keeps its memory, and a block is reused only after its object is gone.
// The count of outstanding blocks is kept in credits taken in batches by the
// allocating side, so an allocation makes no atomic operation of its own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class OVBlockPool;
using OVBlockPoolRef = std::shared_ptr<OVBlockPool>;

class OVBlockPool {
public:
    // Blocks of 16, 32, ..., kLargestBlock bytes, aligned for any type;
    // larger requests go to operator new.
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kLargestBlock = 256;
    static constexpr std::size_t kBlocksPerChunk = 64;

    static OVBlockPoolRef create();
    OVBlockPool(const OVBlockPool&) = delete;
    OVBlockPool& operator=(const OVBlockPool&) = delete;

    void* allocate(std::size_t bytes);
    void deallocate(void* block, std::size_t bytes) noexcept;

    // Blocks made so far (in use or free), and blocks in use now (counted by
    // walking the free lists: for tests and benchmarks, with the pool quiet).
    std::size_t blocksMade() const;
    std::size_t blocksInUse() const;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr std::size_t kClasses = kLargestBlock / kGranule;
    // Credits per batch, and the owners' share of the outstanding count.
    static constexpr std::int64_t kCreditBatch = 256;
    static constexpr std::int64_t kOwnersShare = 1;

    OVBlockPool() = default;
    ~OVBlockPool() = default;
    static std::size_t classOf(std::size_t bytes) { return (bytes + kGranule - 1) / kGranule - 1; }
    // Under _mutex: one more chunk of the class; all but its first block go
    // to the local list. Answers that first block.
    void* grow(std::size_t sizeClass);
    // The last owner let go: the owners' share and the unused credits are
    // given back, and the pool is deleted if no block is out.
    void ownersGone() noexcept;
    // Takes `count` off the outstanding count; deletes the pool at zero.
    void settle(std::int64_t count) noexcept;

    std::atomic<FreeBlock*> _shared[kClasses] = {};  // freed blocks, any thread
    mutable std::mutex _mutex;  // a leaf lock: guards the fields below
    FreeBlock* _local[kClasses] = {};  // the allocating side's own free blocks
    std::int64_t _credits = 0;          // outstanding blocks paid for, not yet handed out
    std::size_t _blocksMade = 0;
    std::vector<std::unique_ptr<std::byte[]>> _chunks;
    // Blocks out plus unused credits plus the owners' share.
    std::atomic<std::int64_t> _outstanding{kOwnersShare};
};

// A standard allocator on an OVBlockPool. It does not own the pool (the
// pool's lifetime rule above keeps it alive for every block out); allocate
// only while an owner holds the pool.
template <typename T>
class OVPoolAllocator {
    static_assert(alignof(T) <= OVBlockPool::kGranule, "blocks are aligned to the granule only");

public:
    using value_type = T;

    explicit OVPoolAllocator(const OVBlockPoolRef& pool) noexcept : _pool(pool.get()) {}
    explicit OVPoolAllocator(OVBlockPool* pool) noexcept : _pool(pool) {}
    template <typename U>
    OVPoolAllocator(const OVPoolAllocator<U>& other) noexcept : _pool(other.pool()) {}

    T* allocate(std::size_t n) { return static_cast<T*>(_pool->allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { _pool->deallocate(p, n * sizeof(T)); }

    OVBlockPool* pool() const noexcept { return _pool; }
    template <typename U>
    bool operator==(const OVPoolAllocator<U>& other) const noexcept { return _pool == other.pool(); }

private:
    OVBlockPool* _pool;
};
