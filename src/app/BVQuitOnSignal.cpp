/*
 * Carries a signal into the Qt event loop: the handler writes to a pipe, the notifier wakes on its
 * read end, and readSignal() empties it and quits. The pipe is global because a signal handler
 * receives no object.
 */
#include "src/app/BVQuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int gPipe[2] = {-1, -1};
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int) {
    char byte = 1;
    // Nothing else is async-signal-safe here; a full pipe means a quit is pending anyway.
    [[maybe_unused]] ssize_t written = ::write(gPipe[1], &byte, 1);
}

} // namespace

BVQuitOnSignal::BVQuitOnSignal(QObject* parent) : QObject(parent) {
    // If a pipe exists already or cannot be made, _notifier stays null and the destructor touches
    // nothing. O_NONBLOCK also lets the read loop end once the pipe is empty.
    if (gPipe[0] >= 0 || ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    _notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &BVQuitOnSignal::readSignal);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

BVQuitOnSignal::~BVQuitOnSignal() {
    if (_notifier == nullptr) return;
    // Handlers go first, before the pipe they write to is closed.
    for (int sig : kSignals) std::signal(sig, SIG_DFL);
    delete _notifier;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void BVQuitOnSignal::readSignal() {
    char buffer[16];
    while (::read(gPipe[0], buffer, sizeof buffer) > 0) {
    }
    QCoreApplication::quit();
}
