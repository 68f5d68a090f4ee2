#pragma once
// Qt's own TUIO input plugin (tuiotouch) as a client, in a window of its own
// process (tests/tuioclient/qt_tuio_client.cpp) listening on a UDP port:
// every touch point it was given, by Qt's point id, with its position as a
// fraction of the screen. Polled from the test's thread; the process is
// killed when the object goes. Not under ThreadSanitizer, which cannot follow
// a child process.

#include "tests/support/MainLoopSpin.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

class QtTuioClient {
public:
    struct Point {
        std::string what;   // "press", "move" or "release"
        int id;
        double x, y;
    };

    // Starts `program` on `port` and waits until its window shows; false
    // (with its error output in `why`) when it does not.
    bool start(const char* program, std::uint16_t port, std::string* why) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("LD_PRELOAD");   // the client reads no input device
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_QPA_GENERIC_PLUGINS", QStringLiteral("tuiotouch:udp=%1").arg(port));
        environment.insert("QT_TUIOTOUCH_DELIVER_WITHOUT_FOCUS", "1");
        _process.setProcessEnvironment(environment);
        _process.start(QString::fromUtf8(program), {});
        const bool ready = _process.waitForStarted(20000) && spinUntil([&] {
            _output += _process.readAllStandardOutput();
            return _output.contains("ready\n") || _process.state() == QProcess::NotRunning;
        }, 60) && _output.contains("ready\n");
        if (!ready) *why = _process.readAllStandardError().toStdString();
        return ready;
    }
    ~QtTuioClient() {
        if (_process.state() == QProcess::NotRunning) return;
        _process.kill();
        _process.waitForFinished(20000);
    }

    std::vector<Point> points() {
        _output += _process.readAllStandardOutput();
        std::vector<Point> out;
        for (const QByteArray& line : _output.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 4) out.push_back({words[0].toStdString(), words[1].toInt(), words[2].toDouble(), words[3].toDouble()});
        }
        return out;
    }
    // The last point of every id pressed and not released since.
    std::map<int, Point> down() {
        std::map<int, Point> now;
        for (const Point& p : points()) {
            if (p.what == "release") now.erase(p.id);
            else now[p.id] = p;
        }
        return now;
    }

private:
    QProcess _process;
    QByteArray _output;
};

} // namespace testing_support
