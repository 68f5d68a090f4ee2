/*
 * Serves small requests from one free list per size class and passes larger ones to operator new.
 * Pops and growth run under _popMutex, while frees push without a lock.
 */
#include "framework/blob/OVBlockPool.h"

OVBlockPool::OVBlockPool() = default;
OVBlockPool::~OVBlockPool() = default;

void* OVBlockPool::allocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > kLargestBlock) return ::operator new(bytes);
    // Rounds up to the granule: 40 bytes fall in class 2, whose blocks hold 48.
    const std::size_t sizeClass = classOf(bytes);
    _blocksInUse.fetch_add(1, std::memory_order_relaxed);
    std::scoped_lock guard(_popMutex);
    FreeBlock* head = _free[sizeClass].load(std::memory_order_acquire);
    // Only this (mutex-holding) thread pops, so `head` cannot be taken and
    // pushed back meanwhile: a failed exchange means a push, and head->next is
    // still the block under it.
    while (head != nullptr &&
           !_free[sizeClass].compare_exchange_weak(head, head->next, std::memory_order_acquire,
                                                   std::memory_order_acquire)) {
    }
    return head != nullptr ? head : grow(sizeClass);
}

// The byte count must match the one given to allocate(), because it alone selects the list or
// operator delete.
void OVBlockPool::deallocate(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes == 0) bytes = 1;
    if (bytes > kLargestBlock) {
        ::operator delete(block);
        return;
    }
    _blocksInUse.fetch_sub(1, std::memory_order_relaxed);
    push(classOf(bytes), static_cast<FreeBlock*>(block));
}

void OVBlockPool::push(std::size_t sizeClass, FreeBlock* block) noexcept {
    FreeBlock* head = _free[sizeClass].load(std::memory_order_relaxed);
    do {
        // Rewritten on every retry, since a failed exchange loads the current head. The release
        // order publishes this link to the thread that pops the block.
        block->next = head;
    } while (!_free[sizeClass].compare_exchange_weak(head, block, std::memory_order_release,
                                                     std::memory_order_relaxed));
}

void* OVBlockPool::grow(std::size_t sizeClass) {
    const std::size_t blockSize = (sizeClass + 1) * kGranule;
    auto chunk = std::make_unique<std::byte[]>(blockSize * kBlocksPerChunk);
    std::byte* first = chunk.get();
    _chunks.push_back(std::move(chunk));
    // Block 0 goes straight to the caller, so only the other 63 are pushed.
    for (std::size_t i = 1; i < kBlocksPerChunk; ++i)
        push(sizeClass, reinterpret_cast<FreeBlock*>(first + i * blockSize));
    _blocksMade.fetch_add(kBlocksPerChunk, std::memory_order_relaxed);
    return first;
}
