/*
 * Sends messages through a Qt logging category and turns what Qt hands back into single lines.
 * log() passes the text to Qt; once installLogLineFormat() has made writeLine() the message
 * handler, that function filters by level, formats through logLine(), tells the listeners and
 * writes to standard error. Captures are fed apart from this, by record() at the end of log(), so
 * they work without the handler, ignore the verbose setting and do not see Qt's own messages.
 */
#include "platform/Log.h"

#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

Q_LOGGING_CATEGORY(lcBrenvo, "brenvo")

namespace platform {

struct ScopedLogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<std::string> messages;
};

namespace {
std::mutex g_capturesMutex;
std::vector<ScopedLogCapture::Impl*> g_captures;

// Lock order is g_capturesMutex, then the capture's own mutex; taking them the other way round
// elsewhere could deadlock.
void record(const std::string& message) {
    std::scoped_lock guard(g_capturesMutex);
    for (auto* capture : g_captures) {
        std::scoped_lock captureGuard(capture->mutex);
        capture->messages.push_back(message);
    }
}

std::atomic<bool> g_verbose{false};

// Leaf lock: held only while the list is copied or changed, never around a call.
std::mutex g_listenersMutex;
std::vector<std::pair<int, LogListener>> g_listeners;
int g_nextListener = 1;

void tellListeners(LogLevel level, const std::string& line) {
    // Calling from a copy, with the mutex released, lets a listener add or remove listeners
    // without deadlocking on this non-recursive mutex.
    std::vector<LogListener> listeners;
    {
        std::scoped_lock guard(g_listenersMutex);
        for (const auto& entry : g_listeners) listeners.push_back(entry.second);
    }
    for (const LogListener& listener : listeners) listener(level, line);
}

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Error: return "error";
    case LogLevel::Warning: return "warning";
    case LogLevel::Info: return "info";
    case LogLevel::Debug: return "debug";
    }
    return "info";
}

LogLevel levelOf(QtMsgType type) {
    switch (type) {
    case QtCriticalMsg:
    case QtFatalMsg: return LogLevel::Error;
    case QtWarningMsg: return LogLevel::Warning;
    case QtInfoMsg: return LogLevel::Info;
    case QtDebugMsg: return LogLevel::Debug;
    }
    return LogLevel::Warning;
}

// Qt's warnings that a user of the bridge cannot act on: shown with --verbose only.
bool isUnactionable(const QString& message) {
    return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

// One fputs per line, so that lines of several threads never interleave.
void writeLine(QtMsgType type, const QMessageLogContext&, const QString& message) {
    LogLevel level = levelOf(type);
    // Lowered before the verbose test, so that the test drops it. A dropped line reaches neither
    // the listeners nor standard error.
    if (isUnactionable(message)) level = LogLevel::Debug;
    if (level == LogLevel::Debug && !g_verbose.load()) return;
    std::string line = logLine(level, message.toStdString());
    tellListeners(level, line);
    line += "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

std::string trimmed(const std::string& message) {
    std::string text = message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}
} // namespace

// Trailing line breaks go first, so they leave no spaces behind; inner ones become one space per
// character. At Warning level "a\r\nb\n" gives "warning: a", two spaces, then "b".
std::string logLine(LogLevel level, const std::string& message) {
    std::string text = trimmed(message);
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return std::string(levelName(level)) + ": " + text;
}

void installLogLineFormat() { qInstallMessageHandler(writeLine); }

int addLogListener(LogListener listener) {
    std::scoped_lock guard(g_listenersMutex);
    g_listeners.emplace_back(g_nextListener, std::move(listener));
    // Ids start at 1 and are not reused after a removal, so an old id cannot remove a later
    // listener.
    return g_nextListener++;
}

void removeLogListener(int id) {
    std::scoped_lock guard(g_listenersMutex);
    g_listeners.erase(std::remove_if(g_listeners.begin(), g_listeners.end(),
                                     [id](const auto& entry) { return entry.first == id; }),
                      g_listeners.end());
}
void setVerboseLogging(bool verbose) { g_verbose.store(verbose); }
bool isVerboseLogging() { return g_verbose.load(); }

void log(LogLevel level, const std::string& message) {
    const QString text = QString::fromStdString(trimmed(message));
    switch (level) {
    case LogLevel::Error: qCCritical(lcBrenvo).noquote() << text; break;
    case LogLevel::Warning: qCWarning(lcBrenvo).noquote() << text; break;
    case LogLevel::Info: qCInfo(lcBrenvo).noquote() << text; break;
    case LogLevel::Debug: qCDebug(lcBrenvo).noquote() << text; break;
    }
    // Captures get the message as passed in, with any trailing newline that the Qt text has lost.
    record(message);
}

void logMessage(const std::string& message) { log(LogLevel::Warning, message); }

void logf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass consumes its va_list, so it works on a copy and leaves args for the
    // second pass.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        // vsnprintf also writes a terminating null: for a length of 5 the buffer holds 6, then
        // shrinks back to 5. With a length of zero or a negative error result, text stays empty
        // and is still logged.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);
    logMessage(text);
}
ScopedLogCapture::ScopedLogCapture() : _impl(new Impl) {
    std::scoped_lock guard(g_capturesMutex);
    g_captures.push_back(_impl);
}

ScopedLogCapture::~ScopedLogCapture() {
    {
        // Unregistering under the mutex that record() holds while it walks the list ensures that
        // no thread still uses _impl when it is deleted.
        std::scoped_lock guard(g_capturesMutex);
        g_captures.erase(std::remove(g_captures.begin(), g_captures.end(), _impl), g_captures.end());
    }
    delete _impl;
}

std::vector<std::string> ScopedLogCapture::messages() const {
    std::scoped_lock guard(_impl->mutex);
    return _impl->messages;
}

bool ScopedLogCapture::contains(const std::string& text) const {
    std::scoped_lock guard(_impl->mutex);
    return std::any_of(_impl->messages.begin(), _impl->messages.end(),
                       [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

} // namespace platform
