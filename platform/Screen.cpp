#include "platform/Screen.h"

#include "platform/MainLoop.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace platform {
namespace {

constexpr Rect kNoScreenFrame{0, 0, 1920, 1080};

// Written on the main thread (tracking) or by tests (overrides); read anywhere.
struct ScreenState {
    std::mutex mutex;
    ScreenListRef tracked = std::make_shared<const ScreenList>();
    std::optional<Rect> mainOverride;
    ScreenListRef listOverride;
    ScreenListRef answer = tracked;  // what screens() gives: the above combined
};

ScreenState& state() {
    static ScreenState instance;
    return instance;
}

// Under the state's mutex.
void recombine(ScreenState& s) {
    ScreenListRef base = s.listOverride ? s.listOverride : s.tracked;
    if (!s.mainOverride) {
        s.answer = base;
        return;
    }
    auto list = std::make_shared<ScreenList>(*base);
    bool replaced = false;
    for (ScreenInfo& screen : *list) {
        if (!screen.primary) continue;
        screen.frame = *s.mainOverride;
        replaced = true;
    }
    if (!replaced) list->insert(list->begin(), ScreenInfo{"", *s.mainOverride, true});
    s.answer = std::move(list);
}

Rect frameOf(const QScreen* screen) {
    QRect g = screen->geometry();
    return Rect{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

// Qt's offscreen and minimal platforms make up a screen; it is one only when
// the run gave the offscreen platform a screen configuration ("configfile=").
bool hasRealScreens() {
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) return true;
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    return chosen != nullptr && std::strstr(chosen, "configfile=") != nullptr;
}

// Main thread only.
std::vector<QMetaObject::Connection> g_connections;

void publish() {
    auto list = std::make_shared<ScreenList>();
    if (hasRealScreens()) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* screen : QGuiApplication::screens())
            list->push_back(ScreenInfo{screen->name().toStdString(), frameOf(screen), screen == primary});
    }
    std::scoped_lock guard(state().mutex);
    state().tracked = std::move(list);
    recombine(state());
}

// Every screen's geometry is followed (a resize, a rotation); a screen added
// or removed, or another main screen, redoes the list and the connections.
void followAll() {
    for (const auto& connection : g_connections) QObject::disconnect(connection);
    g_connections.clear();
    for (QScreen* screen : QGuiApplication::screens())
        g_connections.push_back(QObject::connect(screen, &QScreen::geometryChanged, screen, [] { publish(); }));
    publish();
}

} // namespace

Rect mainScreenFrame() {
    ScreenListRef list = screens();
    for (const ScreenInfo& screen : *list)
        if (screen.primary) return screen.frame;
    return list->empty() ? kNoScreenFrame : list->front().frame;
}

ScreenListRef screens() {
    std::scoped_lock guard(state().mutex);
    return state().answer;
}

void startScreenTracking() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr || !isMainThread()) return;
    static bool started = false;
    if (started) return;
    started = true;
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [](QScreen*) { followAll(); });
    QObject::connect(app, &QGuiApplication::screenAdded, app, [](QScreen*) { followAll(); });
    // Sent while the screen still counts among the screens: the list is redone
    // once the removal is through.
    QObject::connect(app, &QGuiApplication::screenRemoved, app, [app](QScreen*) {
        QMetaObject::invokeMethod(app, [] { followAll(); }, Qt::QueuedConnection);
    });
    followAll();
}

void setMainScreenFrameOverride(const Rect& frame) {
    std::scoped_lock guard(state().mutex);
    state().mainOverride = frame;
    recombine(state());
}

void clearMainScreenFrameOverride() {
    std::scoped_lock guard(state().mutex);
    state().mainOverride.reset();
    recombine(state());
}

void setScreensOverride(const ScreenList& screens) {
    std::scoped_lock guard(state().mutex);
    state().listOverride = std::make_shared<const ScreenList>(screens);
    recombine(state());
}

void clearScreensOverride() {
    std::scoped_lock guard(state().mutex);
    state().listOverride.reset();
    recombine(state());
}

} // namespace platform
