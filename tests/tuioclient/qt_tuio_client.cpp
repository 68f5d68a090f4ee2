// A real TUIO client for the tests: Qt's own TUIO input plugin (tuiotouch)
// feeding a window. Start it with QT_QPA_GENERIC_PLUGINS=tuiotouch:udp=PORT,
// QT_TUIOTOUCH_DELIVER_WITHOUT_FOCUS=1 and QT_QPA_PLATFORM=offscreen. It
// prints "ready" once its window is shown, then one line per touch point it
// receives: "press|move|release ID X Y", with X and Y the point's position as
// a fraction of the touch device (TUIO's own coordinates), and flushes each
// line.

#include <QGuiApplication>
#include <QScreen>
#include <QTouchEvent>
#include <QWindow>

#include <cstdio>

namespace {

class RecordingWindow : public QWindow {
protected:
    bool event(QEvent* event) override {
        if (auto* touch = dynamic_cast<QTouchEvent*>(event)) {
            for (const QEventPoint& point : touch->points()) {
                const char* what = point.state() == QEventPoint::Pressed    ? "press"
                                   : point.state() == QEventPoint::Released ? "release"
                                                                            : "move";
                const QRectF screen = QGuiApplication::primaryScreen()->geometry();
                std::printf("%s %d %.4f %.4f\n", what, point.id(),
                            (point.globalPosition().x() - screen.x()) / screen.width(),
                            (point.globalPosition().y() - screen.y()) / screen.height());
            }
            std::fflush(stdout);
            event->accept();
            return true;
        }
        return QWindow::event(event);
    }
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    RecordingWindow window;
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    window.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
