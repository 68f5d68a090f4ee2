#pragma once
// The platform log: Qt's logging, category "brenvo". Any thread.
//
// logf() takes a printf format; a trailing newline in the format is not
// doubled in the output. Tests can capture what is logged with ScopedLogCapture.

#include <functional>
#include <string>
#include <vector>

namespace platform {

void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logMessage(const std::string& message);

// While alive, every message logged through this module is also recorded here
// (after formatting). Captures may nest; any thread may log meanwhile.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    std::vector<std::string> messages() const;
    bool contains(const std::string& text) const;

    struct Impl;

private:
    Impl* _impl;
};

} // namespace platform
