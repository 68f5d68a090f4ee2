#include "platform/Screen.h"

#include "platform/MainLoop.h"

#include <QGuiApplication>
#include <QScreen>

#include <mutex>
#include <optional>

namespace platform {
namespace {

constexpr Rect kNoScreenFrame{0, 0, 1920, 1080};

// Written on the main thread (tracking) or by tests (override); read anywhere.
struct ScreenState {
    std::mutex mutex;
    std::optional<Rect> tracked;
    std::optional<Rect> override;
};

ScreenState& state() {
    static ScreenState instance;
    return instance;
}

Rect frameOf(const QScreen* screen) {
    if (screen == nullptr) return kNoScreenFrame;
    QRect g = screen->geometry();
    return Rect{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

// Main thread only.
QMetaObject::Connection g_geometryConnection;

void follow(QScreen* screen) {
    QObject::disconnect(g_geometryConnection);
    if (screen != nullptr) {
        g_geometryConnection = QObject::connect(screen, &QScreen::geometryChanged, screen, [screen] {
            std::scoped_lock guard(state().mutex);
            state().tracked = frameOf(screen);
        });
    }
    std::scoped_lock guard(state().mutex);
    state().tracked = frameOf(screen);
}

} // namespace

Rect mainScreenFrame() {
    std::scoped_lock guard(state().mutex);
    if (state().override) return *state().override;
    if (state().tracked) return *state().tracked;
    return kNoScreenFrame;
}

void startScreenTracking() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr || !isMainThread()) return;
    static bool started = false;
    if (started) return;
    started = true;
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [](QScreen* screen) { follow(screen); });
    follow(QGuiApplication::primaryScreen());
}

void setMainScreenFrameOverride(const Rect& frame) {
    std::scoped_lock guard(state().mutex);
    state().override = frame;
}

void clearMainScreenFrameOverride() {
    std::scoped_lock guard(state().mutex);
    state().override.reset();
}

} // namespace platform
