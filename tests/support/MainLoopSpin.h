#pragma once
// Waiting on conditions in tests: spin the main loop until a predicate holds or
// a generous deadline passes. Never wait for a fixed time.

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <chrono>
#include <functional>

namespace testing_support {

inline constexpr double kDefaultDeadlineSeconds = 20.0;

// Processes main-loop events until `condition` answers true (result true) or
// `deadlineSeconds` have passed (result false). Main thread only.
inline bool spinUntil(const std::function<bool()>& condition, double deadlineSeconds = kDefaultDeadlineSeconds) {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(deadlineSeconds));
    while (!condition()) {
        if (clock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        QThread::yieldCurrentThread();
    }
    return true;
}

// The same wait for a thread other than the main one (which must not spin the
// main loop): checks `condition`, yielding between checks, until it holds
// (true) or `deadlineSeconds` have passed (false).
inline bool waitUntil(const std::function<bool()>& condition, double deadlineSeconds = kDefaultDeadlineSeconds) {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(deadlineSeconds));
    while (!condition()) {
        if (clock::now() >= deadline) return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

// Spins the main loop until every event posted so far has been handled.
inline void drainMainLoop() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace testing_support
