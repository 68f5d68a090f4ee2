#pragma once
// Turns SIGINT, SIGTERM and SIGHUP into an orderly quit of the application
// (the same path as the Quit menu item), so that stopping the bridge from a
// terminal still closes the touch devices and unloads the vendor library.
// The handler only writes one byte to a pipe; the main loop reads it and quits.
//
// Main thread: create after the QApplication, destroy before it. One instance.

#include <QObject>

class QSocketNotifier;

class BVQuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit BVQuitOnSignal(QObject* parent = nullptr);
    ~BVQuitOnSignal() override;

private:
    void readSignal();
    QSocketNotifier* _notifier = nullptr;
};
