/*
 * Recycles small blocks through free lists kept per thread, so the common path takes no lock.
 * Sizes are rounded up to a multiple of 16 and each such size has its own list; larger requests go
 * to operator new. deallocate must get the size given to allocate, since that alone selects the
 * list. Under AddressSanitizer the lists are compiled out, so it sees every allocation and
 * release.
 */
#include "LWOSC/LWOSCPool.h"

#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define LWOSC_POOL_DISABLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LWOSC_POOL_DISABLED 1
#endif
#endif

#ifndef LWOSC_POOL_DISABLED
namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 32;          // blocks of 16 .. 512 bytes
constexpr std::uint32_t kMaxCachedPerClass = 2048;

// The link is stored inside the free block itself, so cached blocks need no extra memory.
struct Node {
    Node* next;
};

struct FreeLists {
    Node* head[kClasses] = {};
    std::uint32_t count[kClasses] = {};

    ~FreeLists() {
        for (std::size_t c = 0; c < kClasses; ++c) {
            while (Node* node = head[c]) {
                head[c] = node->next;
                ::operator delete(node);
            }
        }
    }
};

// Trivially destructible, so both stay readable while other thread-local
// objects are destroyed after the lists are gone.
thread_local FreeLists* tlLists = nullptr;
thread_local bool tlListsGone = false;

struct ListsHolder {
    FreeLists lists;
    ~ListsHolder() {
        tlLists = nullptr;
        tlListsGone = true;
    }
};

// Creates the lists on a thread's first use. Once they are destroyed at thread exit it gives null,
// and callers fall back to operator new and delete.
FreeLists* currentLists() {
    if (tlLists != nullptr) return tlLists;
    if (tlListsGone) return nullptr;
    thread_local ListsHolder holder;
    tlLists = &holder.lists;
    return tlLists;
}

// Sizes 1 to 16 map to class 0, 17 to class 1 and 512 to class 31. Zero would wrap around, so
// callers exclude it.
std::size_t sizeClass(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

} // namespace
#endif

void* LWOSCPool::allocate(std::size_t size) {
    if (size == 0) size = 1;
#ifndef LWOSC_POOL_DISABLED
    if (size != 0 && size <= kGranule * kClasses) {
        std::size_t c = sizeClass(size);
        if (FreeLists* lists = currentLists()) {
            if (Node* node = lists->head[c]) {
                lists->head[c] = node->next;
                --lists->count[c];
                return node;
            }
        }
        // Allocates the full class size, not the requested one, so the block can later serve any
        // request of its class.
        return ::operator new((c + 1) * kGranule);
    }
#endif
    return ::operator new(size);
}

void LWOSCPool::deallocate(void* block, [[maybe_unused]] std::size_t size) noexcept {
    if (block == nullptr) return;
#ifndef LWOSC_POOL_DISABLED
    if (size != 0 && size <= kGranule * kClasses) {
        std::size_t c = sizeClass(size);
        FreeLists* lists = currentLists();
        // The cap bounds what a thread hoards; beyond it blocks are released. A block freed on
        // another thread simply joins that thread's list.
        if (lists != nullptr && lists->count[c] < kMaxCachedPerClass) {
            auto* node = static_cast<Node*>(block);
            node->next = lists->head[c];
            lists->head[c] = node;
            ++lists->count[c];
            return;
        }
    }
#endif
    ::operator delete(block);
}
