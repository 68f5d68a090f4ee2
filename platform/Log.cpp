#include "platform/Log.h"

#include <QLoggingCategory>

#include <algorithm>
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

void record(const std::string& message) {
    std::scoped_lock guard(g_capturesMutex);
    for (auto* capture : g_captures) {
        std::scoped_lock captureGuard(capture->mutex);
        capture->messages.push_back(message);
    }
}
} // namespace

void logMessage(const std::string& message) {
    std::string text = message;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    qCWarning(lcBrenvo).noquote() << QString::fromStdString(text);
    record(message);
}

void logf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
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
