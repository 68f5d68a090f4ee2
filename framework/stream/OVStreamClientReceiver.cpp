#include "framework/stream/OVStreamClientReceiver.h"

#include "framework/distribution/OVTrackingDataDistributor.h"
#include "framework/net/OVSocketThread.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Timer.h"

#include <utility>

namespace {

// True while clients are being refused for want of a thread: the log says so
// once per run of refusals, not once per client.
std::atomic<bool> g_refusingClients{false};

void noteClientThreadStarted(const std::string& clientKind) {
    if (g_refusingClients.exchange(false)) platform::logf("%s clients are served again\n", clientKind.c_str());
}

} // namespace

std::unique_ptr<platform::Thread> OVStreamClientReceiver::startSocketThread(
    const std::shared_ptr<OVIPStreamSocket>& socket, const char* threadName, const std::string& clientKind) {
    auto thread = OVStartSocketThread(socket, threadName);
    if (!thread) {
        // A task limit below the file limit: this client cannot be served, the
        // others and the outputs go on.
        if (!g_refusingClients.exchange(true)) {
            platform::logf("%s %s closed: the system refused a thread for it; further clients are "
                           "closed until a thread can be started again\n",
                           clientKind.c_str(), socket->peerNameString().value_or(std::string()).c_str());
        }
        return nullptr;
    }
    noteClientThreadStarted(clientKind);
    return thread;
}

bool OVStreamClientReceiver::adoptSocket(const std::shared_ptr<OVIPStreamSocket>& socket, const char* threadName,
                                         const std::string& clientKind) {
    auto thread = startSocketThread(socket, threadName, clientKind);
    if (!thread) {
        socket->setDelegate({});
        socket->close();
        return false;
    }
    // A client that joins knows no resting touch: its first frame of each
    // source sets every living touch of that source.
    adoptConnectedSocket(socket, std::move(thread), true);
    return true;
}

void OVStreamClientReceiver::adoptConnectedSocket(const std::shared_ptr<OVIPStreamSocket>& socket,
                                                  std::unique_ptr<platform::Thread> thread, bool everyTouchFirst) {
    socket->setDelegate(std::weak_ptr<OVSocketDelegate>(
        std::static_pointer_cast<OVStreamClientReceiver>(shared_from_this())));
    if (auto* tcp = dynamic_cast<OVIPTCPSocket*>(socket.get())) tcp->setTCPNoDelay(true);
    std::scoped_lock guard(_socketGuard);
    _sources.clear();
    _backlog = OVStreamBacklog(kOVSlowClientLowWaterBytes);
    _backlog.configure(socket->nativeSocketHandle());
    _everyTouchFirst = everyTouchFirst;
    _socket = socket;
    if (_socketThread) {
        _socketThread->cancel();
        _retiredThread = std::move(_socketThread);
    }
    _socketThread = std::move(thread);
}

OVStreamClientReceiver::~OVStreamClientReceiver() {
    // Destruction drops the socket without closing it, but the socket must not
    // call a receiver that is gone; the threads are cancelled and joined by
    // their destructors.
    if (auto socket = this->socket()) socket->setDelegate({});
    // The retry timer belongs to the main thread; its callback holds only a
    // weak reference, so it does nothing once this receiver is gone.
    if (_retryTimer) platform::runOnMainThread([timer = std::move(_retryTimer)] { timer->stop(); });
}

std::shared_ptr<OVIPStreamSocket> OVStreamClientReceiver::socket() const {
    std::scoped_lock guard(_socketGuard);
    return _socket;
}

std::shared_ptr<OVStreamClientOwner> OVStreamClientReceiver::owner() {
    return std::dynamic_pointer_cast<OVStreamClientOwner>(owningDistributor());
}

void OVStreamClientReceiver::consumeTrackingData(const std::any& data) {
    auto* frame = std::any_cast<OVStreamClientFrame>(&data);
    if (!frame) return;
    bool stalled = false;
    {
        std::scoped_lock guard(_socketGuard);
        if (!_socket) return;
        const double now = platform::monotonicSeconds();
        SourcePolicy& entry = sourcePolicyLocked(frame->source);
        OVSlowClientPolicy& policy = entry.policy;
        OVSlowClientPolicy::Decision decision;
        if (std::exchange(entry.everyTouchNext, false)) {
            // Held back with every living touch moved, then taken at once if it can.
            policy.offer({*frame->living, *frame->living, frame->frameNumber, frame->timeStamp, frame->redundant}, false, now);
            decision = policy.retry(_backlog.canTake(*_socket), now);
        } else {
            const OVSlowClientPolicy::Frame offered{*frame->living, *frame->moved, frame->frameNumber, frame->timeStamp,
                                                    frame->redundant};
            decision = policy.offer(offered, _backlog.canTake(*_socket), now);
        }
        if (decision != OVSlowClientPolicy::Decision::SendShared) ++_framesHeldBack;  // if only for a moment
        stalled = actLocked(decision, frame, entry);
    }
    if (stalled) dropAsStalled();
}

// Under _socketGuard.
OVStreamClientReceiver::SourcePolicy& OVStreamClientReceiver::sourcePolicyLocked(std::uint32_t source) {
    for (SourcePolicy& entry : _sources)
        if (entry.source == source) return entry;
    return _sources.emplace_back(SourcePolicy{source, OVSlowClientPolicy(), _everyTouchFirst});
}

// Under _socketGuard.
bool OVStreamClientReceiver::actLocked(OVSlowClientPolicy::Decision decision, const OVStreamClientFrame* shared,
                                       SourcePolicy& entry) {
    using Decision = OVSlowClientPolicy::Decision;
    switch (decision) {
    case Decision::SendShared:
        writeLocked(shared->bytes.data(), shared->bytes.size());
        return false;
    case Decision::SendBuilt: {
        const std::span<const std::uint8_t> bytes = writeBuiltFrame(entry.policy.builtFrame(), entry.source);
        writeLocked(bytes.data(), bytes.size());
        return false;
    }
    case Decision::Wait:
        scheduleRetryLocked();
        return false;
    case Decision::Drop:
        return true;
    }
    return false;
}

// Under _socketGuard: whole, counted into the backlog's bound.
void OVStreamClientReceiver::writeLocked(const void* bytes, std::size_t length) {
    if (!_socket) return;
    _backlog.noteWritten(length);
    _socket->write(bytes, length);
}

// Under _socketGuard (any thread): a main-thread retry until the held-back
// frame is delivered or the connection ends.
void OVStreamClientReceiver::scheduleRetryLocked() {
    if (_retryScheduled) return;
    _retryScheduled = true;
    std::weak_ptr<OVTrackingDataReceiver> weak = weak_from_this();
    platform::runOnMainThread([weak] {
        auto self = std::static_pointer_cast<OVStreamClientReceiver>(weak.lock());
        if (!self) return;
        self->_retryTimer = platform::OneShotTimer::schedule(kOVSlowClientRetrySeconds, [weak](platform::OneShotTimer&) {
            auto receiver = std::static_pointer_cast<OVStreamClientReceiver>(weak.lock());
            if (!receiver) return;
            // Through the owner: the table's lock comes before ours.
            if (auto owner = receiver->owner()) owner->deliverHeldBackFrameOf(receiver);
        });
    });
}

// Main thread, under the receiver table's lock.
void OVStreamClientReceiver::retryHeldBack() {
    bool stalled = false;
    {
        std::scoped_lock guard(_socketGuard);
        _retryScheduled = false;
        // Every source it holds back, each in a frame of its own, while the
        // client can take them.
        for (SourcePolicy& entry : _sources) {
            if (!_socket || stalled) break;
            if (!entry.policy.isHoldingBack()) continue;
            stalled = actLocked(entry.policy.retry(_backlog.canTake(*_socket), platform::monotonicSeconds()), nullptr,
                                entry);
        }
    }
    if (stalled) dropAsStalled();
}

// A client that took nothing for kOVSlowClientStalledSeconds is gone, as a
// broken connection is.
void OVStreamClientReceiver::dropAsStalled() { connectionEnded(true); }

void OVStreamClientReceiver::connectionEnded(bool died) {
    auto owner = this->owner();
    if (!owner) return;
    _connectionDidDie = true;
    owner->disconnectStreamClient(std::static_pointer_cast<OVStreamClientReceiver>(shared_from_this()), died);
}

void OVStreamClientReceiver::closeConnection() {
    std::scoped_lock guard(_socketGuard);
    if (_socketThread) {
        _socketThread->cancel();
        _retiredThread = std::move(_socketThread);
    }
    if (auto socket = std::exchange(_socket, nullptr)) {
        socket->setDelegate({});
        socket->close();
    }
}

void OVStreamClientReceiver::receiverShouldQuit() {
    auto self = std::static_pointer_cast<OVStreamClientReceiver>(shared_from_this());  // the owner may drop its reference meanwhile
    closeConnection();
    if (_connectionDidDie) return;
    if (auto owner = this->owner()) owner->disconnectStreamClient(self, false);
}

void OVStreamClientReceiver::socketDataIsAvailableWithLength(OVSocket* socket, unsigned) {
    auto own = this->socket();
    if (!own || socket != own.get()) return;
    own->readData();  // a stream client's data gets no answer
}

void OVStreamClientReceiver::socketGotDisconnected(OVIPStreamSocket* socket) {
    auto own = this->socket();
    if (!own || socket != own.get()) return;
    connectionEnded(true);
}
