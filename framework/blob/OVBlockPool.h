#pragma once
// Memory reused from frame to frame: fixed-size blocks in a few size classes,
// made in chunks and never given back to the system while the pool lives.
// Shared objects are made in it with std::allocate_shared and OVPoolAllocator,
// so an object and its control block are one block, and a frame's blobs cost
// no heap allocation once the pool has grown to the frame's size.
//
// Threading: allocate() from any thread, one at a time per pool is not
// required (pops take the pool's pop mutex); deallocate() from any thread,
// without a lock (a lock-free push). Pops are serialised by the mutex, so a
// block cannot be taken twice and the free list has no ABA: only the one
// popper at a time takes blocks off, pushers only add.
//
// Lifetime: every allocator (and so every control block made through one)
// holds the pool, so the pool lives until the last object made in it is gone,
// whichever thread drops it. A block is reused only after its object has been
// destroyed and its memory given back: an object still held by a queued frame
// is never handed out again.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

class OVBlockPool;
using OVBlockPoolRef = std::shared_ptr<OVBlockPool>;

class OVBlockPool {
public:
    // Blocks of 32, 48, ..., kLargestBlock bytes, aligned for any type; larger
    // requests go to operator new.
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kLargestBlock = 256;
    static constexpr std::size_t kBlocksPerChunk = 64;

    static OVBlockPoolRef create() { return std::make_shared<OVBlockPool>(); }
    OVBlockPool();
    ~OVBlockPool();
    OVBlockPool(const OVBlockPool&) = delete;
    OVBlockPool& operator=(const OVBlockPool&) = delete;

    void* allocate(std::size_t bytes);
    void deallocate(void* block, std::size_t bytes) noexcept;

    // Blocks made so far (in use or free), and blocks in use now: a pool that
    // serves frames of a steady size stops making blocks.
    std::size_t blocksMade() const { return _blocksMade.load(std::memory_order_relaxed); }
    std::size_t blocksInUse() const { return _blocksInUse.load(std::memory_order_relaxed); }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr std::size_t kClasses = kLargestBlock / kGranule;
    static std::size_t classOf(std::size_t bytes) { return (bytes + kGranule - 1) / kGranule - 1; }
    // Under _popMutex: one more chunk of the class, all but the first block
    // pushed onto its free list; answers that first block.
    void* grow(std::size_t sizeClass);
    void push(std::size_t sizeClass, FreeBlock* block) noexcept;

    std::atomic<FreeBlock*> _free[kClasses] = {};
    std::mutex _popMutex;                       // serialises pops and growth; a leaf lock
    std::vector<std::unique_ptr<std::byte[]>> _chunks;  // guarded by _popMutex
    std::atomic<std::size_t> _blocksMade{0};
    std::atomic<std::size_t> _blocksInUse{0};
};

// A standard allocator on an OVBlockPool; copies share the pool and keep it.
template <typename T>
class OVPoolAllocator {
public:
    using value_type = T;

    explicit OVPoolAllocator(OVBlockPoolRef pool) noexcept : _pool(std::move(pool)) {}
    template <typename U>
    OVPoolAllocator(const OVPoolAllocator<U>& other) noexcept : _pool(other.pool()) {}

    T* allocate(std::size_t n) { return static_cast<T*>(_pool->allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { _pool->deallocate(p, n * sizeof(T)); }

    const OVBlockPoolRef& pool() const noexcept { return _pool; }
    template <typename U>
    bool operator==(const OVPoolAllocator<U>& other) const noexcept { return _pool == other.pool(); }

private:
    OVBlockPoolRef _pool;
};
