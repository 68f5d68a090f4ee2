/*
 * Keeps one outgoing TUIO/TCP connection alive for as long as the target exists. connect() starts
 * an attempt on the main thread; a success hands socket and thread to the base class, which writes
 * the frames, and a failure or a later break leads to retryLater() and a new attempt. _attempt,
 * _attemptThread and the retry timer are used on the main thread, so calls from other threads are
 * posted there with weak references. Once _quitting is set, no new attempt starts.
 */
#include "framework/tcp/OVTUIOTCPTargetReceiver.h"

#include "framework/OVLocalizedFormat.h"
#include "framework/tcp/OVTUIOTCPTrackingDataReceiver.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "framework/tuio/OVTUIOTrackingDataDistributor.h"
#include "platform/AppInfo.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/MainLoop.h"
#include "platform/Timer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Passed to connectTo(); an attempt that exceeds it comes back through
// socketConnectionAttemptDidTimeOutAfter().
constexpr double kConnectLimitSeconds = 5.0;
}

std::string OVTUIOTCPTargetReceiver::receiverIDForHost(const std::string& host, std::uint16_t port) {
    // The same form that OVTUIOOSCTrackingDataReceiver::receiverIDForTarget() gives a TCP target,
    // so keep the two in step.
    return host + ":" + std::to_string(port) + ":TUIO:OSC:TCP";
}

OVTUIOTCPTargetReceiverRef OVTUIOTCPTargetReceiver::create(const std::string& host, std::uint16_t port,
                                                           std::uint32_t address, OVTUIOProfile profile) {
    // Nothing is connected here: the caller has to call connect() once it holds the target.
    if (port == 0) return nullptr;
    auto target = std::make_shared<OVTUIOTCPTargetReceiver>(host, address, port, profile);
    target->setConnected(true);   // a target, as a UDP one: present while it is in the table
    target->setReceiverID(receiverIDForHost(host, port));
    std::string version = platform::infoValue("CFBundleShortVersionString");
    if (version.empty()) version = platform::localizedString("unknown", "unknown");
    target->setInfoDictionary(OVReceiverInfo{
        {kOrvaneTrackingReceiverInfoName, target->receiverID()},
        {kOrvaneTrackingReceiverInfoHumanReadableName,
         OVLocalizedFormat("OVTUIOTCPTargetName", "TUIO/TCP target %1", {host + ":" + std::to_string(port)})},
        {kOrvaneTrackingReceiverInfoVersion, version},
        {kOrvaneTrackingReceiverInfoIcon, platform::Image::named("tuio-image")},
    });
    return target;
}

OVTUIOTCPTargetReceiver::~OVTUIOTCPTargetReceiver() {
    // The attempt's socket must not call a target that is gone; its thread is
    // joined by its destructor. The timer's callback holds a weak reference.
    if (_attempt) _attempt->setDelegate({});
    // Stopped on the main thread, where it was scheduled. This is not the base class's private
    // timer of the same name, which retries held-back frames.
    if (_retryTimer) platform::runOnMainThread([timer = std::move(_retryTimer)] { timer->stop(); });
}

std::string OVTUIOTCPTargetReceiver::stateText() const {
    switch (_state.load()) {
    case State::connected: return "connected";
    case State::connecting: return "connecting";
    case State::waiting: break;
    }
    // The whole delay of the current wait, not the time left of it. Below one second it is shown
    // in milliseconds: 0.25 gives "250 ms", 1.5 rounds to "2 s".
    const double delay = _waiting.load();
    const std::string seconds = delay < 1 ? std::to_string(static_cast<int>(std::lround(delay * 1000))) + " ms"
                                          : std::to_string(static_cast<int>(std::lround(delay))) + " s";
    return "reconnecting in " + seconds;
}

void OVTUIOTCPTargetReceiver::connect() {
    std::weak_ptr<OVTrackingDataReceiver> weak = weak_from_this();
    platform::runOnMainThread([weak] {
        if (auto self = std::static_pointer_cast<OVTUIOTCPTargetReceiver>(weak.lock())) self->connectOnMainThread();
    });
}

// Main thread.
void OVTUIOTCPTargetReceiver::connectOnMainThread() {
    // At most one attempt is under way; a second request during it does nothing.
    if (_quitting || _attempt) return;
    _state = State::connecting;
    auto socket = OVIPTCPSocket::socket();
    // Set before connecting, so that the outcome of the attempt has a receiver to report to.
    socket->setDelegate(std::weak_ptr<OVSocketDelegate>(
        std::static_pointer_cast<OVTUIOTCPTargetReceiver>(shared_from_this())));
    if (!socket->open() || !socket->connectTo(_address, _port, kConnectLimitSeconds)) {
        socket->setDelegate({});
        socket->close();
        retryLater();
        return;
    }
    // startSocketThread() logs a refusal but leaves the socket alone, so it is closed here and the
    // refusal is treated like a failed connection.
    auto thread = startSocketThread(socket, "tcp-target", "TUIO/TCP target");
    if (!thread) {
        socket->setDelegate({});
        socket->close();
        retryLater();
        return;
    }
    // Stored only now, yet in time: the callbacks that compare their socket with _attempt run on
    // this same thread, after this method returns.
    _attempt = std::move(socket);
    _attemptThread = std::move(thread);
}

// Main thread.
void OVTUIOTCPTargetReceiver::socketDidEstablishConnection(OVIPStreamSocket* socket) {
    // A late event from an attempt already given up no longer matches and is ignored.
    if (!_attempt || socket != _attempt.get()) return;
    // The quit may come from another thread, and its posted cleanup may not have run yet.
    if (_quitting) {
        abandonAttempt();
        return;
    }
    ++_connections;
    // Only an established connection resets the back-off; failed attempts keep lengthening it.
    _retryDelay = kFirstRetrySeconds;
    _state = State::connected;
    // Emptying _attempt lets a later connectOnMainThread() start again. The final true makes the
    // first frame of each source set every living touch, since the peer may know none of them
    // after a reconnect.
    adoptConnectedSocket(std::exchange(_attempt, nullptr), std::move(_attemptThread), true);
}

void OVTUIOTCPTargetReceiver::socketConnectionAttemptFailed(OVIPStreamSocket* socket) {
    if (!_attempt || socket != _attempt.get()) return;
    abandonAttempt();
    retryLater();
}

void OVTUIOTCPTargetReceiver::socketConnectionAttemptDidTimeOutAfter(OVIPStreamSocket* socket, double) {
    if (!_attempt || socket != _attempt.get()) return;
    abandonAttempt();
    retryLater();
}

// Main thread: the attempt's socket closed, its thread cancelled and joined.
void OVTUIOTCPTargetReceiver::abandonAttempt() {
    // Each step tolerates a missing attempt, so the quit path can call this unconditionally. The
    // reset comes last because it joins the thread, which has by then been cancelled and had its
    // socket closed.
    if (_attemptThread) _attemptThread->cancel();
    if (auto socket = std::exchange(_attempt, nullptr)) {
        socket->setDelegate({});
        socket->close();
    }
    _attemptThread.reset();
}

// Main thread: the next attempt after the back-off, which doubles.
void OVTUIOTCPTargetReceiver::retryLater() {
    if (_quitting) return;
    const double delay = _retryDelay;
    // Set before the state, so that a stateText() that sees connecting turn into waiting reads the
    // new delay.
    _waiting = delay;
    _state = State::waiting;
    std::weak_ptr<OVTrackingDataReceiver> weak = weak_from_this();
    _retryTimer = platform::OneShotTimer::schedule(delay, [weak](platform::OneShotTimer&) {
        if (auto self = std::static_pointer_cast<OVTUIOTCPTargetReceiver>(weak.lock())) self->connectOnMainThread();
    });
    // Applies to the next failure, not to the timer just started: a delay of 1 s is followed by 2
    // s, then 4 s, up to kLongestRetrySeconds.
    _retryDelay = std::min(delay * 2, kLongestRetrySeconds);
}

// The thread that noticed (main thread, or the one whose write found the
// connection broken, or a stall).
void OVTUIOTCPTargetReceiver::connectionEnded(bool) {
    // Replaces the base behaviour of having the owner remove the receiver: the target stays in the
    // table and only its socket goes. The close also clears the socket's delegate. The calling
    // thread may already hold the socket guard, which is recursive.
    closeConnection();
    if (_quitting) return;
    _state = State::waiting;
    std::weak_ptr<OVTrackingDataReceiver> weak = weak_from_this();
    // The timer and the back-off belong to the main thread, so the retry is posted there.
    platform::runOnMainThread([weak] {
        if (auto self = std::static_pointer_cast<OVTUIOTCPTargetReceiver>(weak.lock())) self->retryLater();
    });
}

void OVTUIOTCPTargetReceiver::receiverShouldQuit() {
    // Set before anything is closed, so that a connection ending meanwhile, or a callback already
    // queued, does not start another attempt.
    _quitting = true;
    std::weak_ptr<OVTrackingDataReceiver> weak = weak_from_this();
    platform::runOnMainThread([weak] {
        auto self = std::static_pointer_cast<OVTUIOTCPTargetReceiver>(weak.lock());
        if (!self) return;
        if (self->_retryTimer) self->_retryTimer->stop();
        self->abandonAttempt();
    });
    // Closes an established connection and has the owner remove the target. connectionEnded()
    // above leaves _connectionDidDie false, so the removal also happens when the connection was
    // already broken.
    OVStreamClientReceiver::receiverShouldQuit();
}

// Under the socket guard.
std::span<const std::uint8_t> OVTUIOTCPTargetReceiver::writeBuiltFrame(const OVSlowClientPolicy::BuiltFrame& built,
                                                                       std::uint32_t source) {
    // The encoding is shared with OVTUIOTCPTrackingDataReceiver, while the writers are this
    // target's own.
    return OVTUIOTCPTrackingDataReceiver::writeBuiltFrame(built, source, _profile, owningDistributor(), _ownWriters,
                                                          _framed);
}
