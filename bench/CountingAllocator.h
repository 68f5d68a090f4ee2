#pragma once
// Counts every operator new of the program, per thread. Include this header
// in exactly one source file of a benchmark program: it replaces the global
// operator new and delete. Each thread's count sits in a slot of a fixed table
// (claimed at the thread's first allocation), so a report can name the thread
// that allocated (/proc/self/task/<tid>/comm) without any lock on the hot path.
// malloc() itself is not counted (liblo, Qt's C parts).

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <map>
#include <new>
#include <string>

namespace counting_allocator {

struct Slot {
    std::atomic<long> tid{0};
    std::atomic<std::size_t> count{0};
};
inline constexpr std::size_t kSlots = 1024;
inline std::array<Slot, kSlots> g_slots;
inline std::atomic<std::size_t> g_used{0};
inline std::atomic<std::size_t> g_overflow{0};  // threads past the table

inline Slot* slotOfThisThread() {
    thread_local Slot* slot = [] {
        const std::size_t index = g_used.fetch_add(1);
        if (index >= kSlots) return static_cast<Slot*>(nullptr);
        g_slots[index].tid.store(static_cast<long>(::syscall(SYS_gettid)));
        return &g_slots[index];
    }();
    return slot;
}

inline void count() {
    if (Slot* slot = slotOfThisThread()) slot->count.fetch_add(1, std::memory_order_relaxed);
    else g_overflow.fetch_add(1, std::memory_order_relaxed);
}

// Allocations so far by thread name (threads of one name summed; a thread
// that has ended is named "(ended)").
inline std::map<std::string, std::size_t> countsByThreadName() {
    std::map<std::string, std::size_t> counts;
    const std::size_t used = std::min(g_used.load(), kSlots);
    for (std::size_t i = 0; i < used; ++i) {
        std::ifstream comm("/proc/self/task/" + std::to_string(g_slots[i].tid.load()) + "/comm");
        std::string name;
        if (!std::getline(comm, name)) name = "(ended)";
        counts[name] += g_slots[i].count.load();
    }
    return counts;
}

inline std::size_t total() {
    std::size_t sum = g_overflow.load();
    const std::size_t used = std::min(g_used.load(), kSlots);
    for (std::size_t i = 0; i < used; ++i) sum += g_slots[i].count.load();
    return sum;
}

} // namespace counting_allocator

void* operator new(std::size_t size) {
    counting_allocator::count();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    counting_allocator::count();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align) {
    counting_allocator::count();
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
