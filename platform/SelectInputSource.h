#pragma once
// The select input source: watches one native socket for read and write
// readiness and reports it on the main thread. Built on QSocketNotifier.
//
// Threading: every operation may be called from any thread; changes made off
// the main thread are carried to the main thread, in order. The delegate's
// selectInputSource() is called on the main thread only, while the source is
// valid, in the main loop and its mask holds the reported event. The delegate
// is held weakly and locked for the duration of each call, so it may be
// released on another thread at any time.
//
// Readiness is level-triggered: while a socket stays readable (or writable) and
// the event is in the mask, reports keep coming on every pass of the loop.
//
// Descriptor lifetime: the notifiers must be gone before the descriptor is
// closed, or the number could be reused by another socket while still watched.
// invalidate(closeDescriptor = true) does that in the right order: on the main
// thread at once; from another thread the watch is marked invalid at once
// (no more reports) and the teardown and the close follow on the main thread.

#include <memory>

namespace platform {

enum SelectEvent : unsigned {
    kSelectReadEvent = 1,
    kSelectWriteEvent = 2,
    kSelectExceptEvent = 4,
};

class SelectInputSource;

struct SelectInputSourceDelegate {
    virtual ~SelectInputSourceDelegate() = default;
    virtual void selectInputSource(SelectInputSource* source, unsigned events) = 0;
};

class SelectInputSource : public std::enable_shared_from_this<SelectInputSource> {
public:
    // initWithSocket: the source watches `fd` but does not own it.
    static std::shared_ptr<SelectInputSource> create(int fd);
    ~SelectInputSource();
    SelectInputSource(const SelectInputSource&) = delete;
    SelectInputSource& operator=(const SelectInputSource&) = delete;

    int fileDescriptor() const;
    void setDelegate(std::weak_ptr<SelectInputSourceDelegate> delegate);
    void clearDelegate();
    void setSelectEventMask(unsigned mask);
    unsigned selectEventMask() const;

    void addToMainLoop();
    void removeFromMainLoop();
    bool isInMainLoop() const;

    void invalidate(bool closeDescriptor = false);
    bool isValid() const;

private:
    explicit SelectInputSource(int fd);
    struct Impl;
    std::shared_ptr<Impl> _impl;
};

using SelectInputSourceRef = std::shared_ptr<SelectInputSource>;

} // namespace platform
