#pragma once
// The hand-over point between producing threads and one consuming thread: an
// unbounded FIFO whose dequeue() blocks while it is empty. Consumers stop by
// dequeuing a stop element that their owner enqueues; the queue has no notion
// of closing. Nothing is dropped or merged here; dequeueAll() lets a consumer
// that fell behind take everything waiting at once and merge it itself.
//
// Built on a condition lock whose condition is 1 exactly when the queue holds
// an element (whenever the lock is free). Elements are stored as given (a
// shared pointer keeps its object alive until the consumer has taken it); a
// null pointer element is ignored by enqueue().
//
// Threading: enqueue() from any number of threads; dequeue() from the one
// consumer (or from consumers that take turns under a lock of their own);
// isEmpty() and queueLength() from any thread. Elements come out in
// the order in which their enqueue() calls took the lock.

#include "platform/Locks.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace ov_queue_detail {
template <typename T> struct IsNullable : std::is_pointer<T> {};
template <typename T> struct IsNullable<std::shared_ptr<T>> : std::true_type {};
template <typename T> struct IsNullable<std::unique_ptr<T>> : std::true_type {};
} // namespace ov_queue_detail

template <typename T>
class OVThreadMessagingQueue {
public:
    static constexpr int kEmptyCondition = 0;
    static constexpr int kHasElementsCondition = 1;

    OVThreadMessagingQueue() = default;
    OVThreadMessagingQueue(const OVThreadMessagingQueue&) = delete;
    OVThreadMessagingQueue& operator=(const OVThreadMessagingQueue&) = delete;

    // Appends one element; never blocks longer than taking the lock.
    void enqueue(T element) {
        if constexpr (ov_queue_detail::IsNullable<T>::value) {
            if (element == nullptr) return;
        }
        _lock.lock();
        Unlocker unlock{*this};
        _queueElements.push_back(std::move(element));
    }

    // Removes and answers the oldest element, waiting while there is none.
    T dequeue() {
        _lock.lockWhenCondition(kHasElementsCondition);
        Unlocker unlock{*this};
        T element = std::move(_queueElements.front());
        _queueElements.pop_front();
        return element;
    }

    // Removes and answers every element waiting, oldest first, waiting while
    // there is none: at least one element, and the queue is empty afterwards.
    std::vector<T> dequeueAll() {
        _lock.lockWhenCondition(kHasElementsCondition);
        return takeAll();
    }
    // As dequeueAll(), but gives up after `timeoutSeconds` and answers no
    // element then.
    std::vector<T> dequeueAllWithin(double timeoutSeconds) {
        if (!_lock.lockWhenCondition(kHasElementsCondition, timeoutSeconds)) return {};
        return takeAll();
    }

    // Waits until an element is there or `timeoutSeconds` have passed, and
    // answers whether one is there; takes nothing. For a consumer that must
    // take what waits under a lock of its own (so that taking and handling
    // stay in one order with another thread that does the same).
    bool waitForElementWithin(double timeoutSeconds) const {
        if (!_lock.lockWhenCondition(kHasElementsCondition, timeoutSeconds)) return false;
        _lock.unlockWithCondition(kHasElementsCondition);
        return true;
    }
    // Removes and answers every element waiting, oldest first, without
    // waiting for one: possibly none. An empty queue is seen without taking
    // its lock, so that a consumer waiting on it is not woken for nothing.
    std::vector<T> takeAllWaiting() {
        if (_length.load(std::memory_order_acquire) == 0) return {};
        _lock.lock();
        return takeAll();
    }

    // Never blocks: answers false while another thread holds the lock.
    bool isEmpty() const {
        if (!_lock.tryLock()) return false;
        int condition = _lock.condition();
        _lock.unlockWithCondition(condition);
        return condition == kEmptyCondition;
    }

    std::ptrdiff_t queueLength() const {
        _lock.lock();
        Unlocker unlock{*this};
        return static_cast<std::ptrdiff_t>(_queueElements.size());
    }

    // The queue's condition lock, so that a caller can hold the queue still
    // (tests). Keep its invariant when unlocking.
    platform::ConditionLock& conditionLock() const { return _lock; }

private:
    // With the lock held: everything waiting, oldest first; unlocks.
    std::vector<T> takeAll() {
        Unlocker unlock{*this};
        std::vector<T> elements(std::make_move_iterator(_queueElements.begin()),
                                std::make_move_iterator(_queueElements.end()));
        _queueElements.clear();
        return elements;
    }

    // Held lock to released lock, setting the condition from what the queue
    // holds then, so the invariant survives an allocation that throws.
    struct Unlocker {
        const OVThreadMessagingQueue& queue;
        ~Unlocker() {
            queue._length.store(queue._queueElements.size(), std::memory_order_release);
            queue._lock.unlockWithCondition(queue._queueElements.empty() ? kEmptyCondition : kHasElementsCondition);
        }
    };

    mutable platform::ConditionLock _lock{kEmptyCondition};
    std::deque<T> _queueElements;
    // The length as of the last unlock, for takeAllWaiting()'s look without the lock.
    mutable std::atomic<std::size_t> _length{0};
};
