#pragma once
// The platform log: Qt's logging, category "brenvo". Any thread.
//
// logf() takes a printf format; a trailing newline in the format is not
// doubled in the output. Tests can capture what is logged with ScopedLogCapture.
//
// Once installLogLineFormat() has run, everything logged (ours and Qt's own
// messages) goes to standard error as one line per message, level first:
// "error: ...", "warning: ...", "info: ...", "debug: ..." (a service manager's
// journal reads them so). Debug lines appear only when verbose.

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class LogLevel { Error, Warning, Info, Debug };

// Warning level.
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logMessage(const std::string& message);
void log(LogLevel level, const std::string& message);

// Main thread, at start, after the QCoreApplication exists or before.
void installLogLineFormat();
void setVerboseLogging(bool verbose);
bool isVerboseLogging();
// The line written for a message: level first, inner line breaks as spaces.
std::string logLine(LogLevel level, const std::string& message);

// Every line written to standard error (ours and Qt's own, once
// installLogLineFormat() has run) is also handed to each listener, on the
// thread that logged it: the main window's log view. Listeners must not log.
using LogListener = std::function<void(LogLevel level, const std::string& line)>;
int addLogListener(LogListener listener);   // answers its id
void removeLogListener(int id);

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
