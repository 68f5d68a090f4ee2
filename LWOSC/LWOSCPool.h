#pragma once
// A small-block cache in front of operator new for the encoder's short-lived
// objects: arguments, messages, bundles and their element lists. A TUIO frame
// of 32 touches makes about three hundred of them and drops them again a few
// microseconds later; the general-purpose allocator's per-thread cache holds
// only a handful of blocks per size, so most of those calls would take its
// slower shared path.
//
// Every thread keeps its own bounded free lists, one per 16-byte size class up
// to 512 bytes (larger requests go straight to operator new). Every block is
// an individual operator new allocation, so a block freed on another thread
// than the one that made it simply joins that thread's lists, and any thread
// may finally delete it. A thread's lists are emptied when it ends. Built
// without caching under AddressSanitizer, so that use-after-free stays visible.

#include <cstddef>
#include <memory>
#include <utility>

class LWOSCPool {
public:
    static void* allocate(std::size_t size);
    static void deallocate(void* block, std::size_t size) noexcept;
};

template <class T>
struct LWOSCPoolAllocator {
    using value_type = T;
    LWOSCPoolAllocator() noexcept = default;
    template <class U>
    LWOSCPoolAllocator(const LWOSCPoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(LWOSCPool::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { LWOSCPool::deallocate(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LWOSCPoolAllocator<U>&) const noexcept { return true; }
};

// std::make_shared through the pool: object and control block in one block.
template <class T, class... Args>
std::shared_ptr<T> LWOSCMakeShared(Args&&... args) {
    return std::allocate_shared<T>(LWOSCPoolAllocator<T>(), std::forward<Args>(args)...);
}
