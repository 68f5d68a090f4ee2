/*
 * Runs one stream connection, or a listening socket that hands out new ones. Events come in
 * through the callback handlers: readable means accept or fill _inBuffer, writable means drain
 * _outBuffer, and a connect report ends the attempt and its timer. The read functions take from
 * _inBuffer and not from the system, while write() sends at once what it can and buffers the rest.
 * State is changed under the lock, and the delegate is called after the guard's scope has ended. A
 * connection found broken while reading or writing ends in handleDisconnection(), which reports
 * the loss once.
 */
#include "framework/net/OVIPStreamSocket.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

using Guard = std::scoped_lock<platform::RecursiveMutex>;

namespace {
std::atomic<unsigned long> g_acceptsRefused{0};
// True from the first accept refused for want of a descriptor until one
// succeeds again: the log says once that clients are being refused.
std::atomic<bool> g_refusingClients{false};

// EMFILE is the process's limit, ENFILE the system's, the other two a lack of kernel memory.
// Waiting can help with these, whereas would-block just means that no client is left.
bool isOutOfDescriptors(int code) { return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM; }
} // namespace

unsigned long OVIPStreamSocket::acceptsRefusedForDescriptors() { return g_acceptsRefused; }

OVIPStreamSocket::OVIPStreamSocket() = default;

OVIPStreamSocket::~OVIPStreamSocket() {
    // Timers belong to the main thread; the timers' callbacks hold only a weak
    // reference, so they cannot reach this socket any more.
    for (platform::OneShotTimerRef* slot : {&_connectionTimer, &_acceptBackOffTimer}) {
        if (!*slot) continue;
        // Off the main thread the queued lambda takes over the reference: the timer outlives this
        // object until it is stopped there.
        if (platform::isMainThread()) (*slot)->stop();
        else platform::runOnMainThread([timer = std::move(*slot)] { timer->stop(); });
    }
}

void OVIPStreamSocket::setDelegate(std::weak_ptr<OVSocketDelegate> delegate) {
    Guard guard(lock());
    OVIPSocket::setDelegate(std::move(delegate));
    OVSocketDelegate* d = lockedDelegate().get();
    // Looked up once here instead of at each event. A pointer is null when the delegate does not
    // implement that operation, or when there is no delegate.
    _timeoutDelegate = dynamic_cast<OVSocketConnectionAttemptDidTimeOutDelegate*>(d);
    _disconnectedDelegate = dynamic_cast<OVSocketGotDisconnectedDelegate*>(d);
    _failedDelegate = dynamic_cast<OVSocketConnectionAttemptFailedDelegate*>(d);
    _acceptDelegate = dynamic_cast<OVSocketDidAcceptConnectionDelegate*>(d);
    _establishedDelegate = dynamic_cast<OVSocketDidEstablishConnectionDelegate*>(d);
}

int OVIPStreamSocket::connectionErrorCode() const {
    Guard guard(lock());
    return _connectionErrorCode;
}

bool OVIPStreamSocket::connectionWasRefused() const { return connectionErrorCode() == ECONNREFUSED; }

std::shared_ptr<OVIPStreamSocket> OVIPStreamSocket::newSocketOfSameClass() const {
    return std::shared_ptr<OVIPStreamSocket>(new OVIPStreamSocket());
}

// ---- accepting ----

std::shared_ptr<OVIPStreamSocket> OVIPStreamSocket::acceptConnection() {
    Guard guard(lock());
    const int native = nativeSocketHandle();
    if (native < 0) return nullptr;
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    const int connected = ::accept(native, reinterpret_cast<sockaddr*>(&peer), &length);
    if (connected < 0) {   // would-block ends a round of accepting
        _lastErrorCode = errno;
        return nullptr;
    }
    std::shared_ptr<OVIPStreamSocket> socket = newSocketOfSameClass();
    // Until the new socket has taken the descriptor over, it belongs to this function and has to
    // be closed here on failure.
    if (!socket || !socket->_initWithConnectedNativeHandle(connected)) {
        ::close(connected);
        return nullptr;
    }
    return socket;
}

bool OVIPStreamSocket::_initWithConnectedNativeHandle(CFSocketNativeHandle native) {
    Guard guard(lock());
    if (!createCFSocketWithNativeHandle(native)) return false;
    _socketConnected = true;
    getPeerName(&_peerSA);
    return true;
}

void OVIPStreamSocket::handleNewConnection() {
    // One readable event can stand for several clients. With three waiting, the loop accepts three
    // and ends at the fourth try, when accept() would block.
    for (;;) {
        std::shared_ptr<OVIPStreamSocket> accepted;
        {
            Guard guard(lock());
            // Tested again in each round, since the delegate may have closed the socket meanwhile;
            // the lock is not held while it is called.
            if (!_socketListening) return;
            accepted = acceptConnection();
        }
        if (!accepted) {
            if (isOutOfDescriptors(lastErrorCode())) backOffAccepting();
            return;
        }
        if (g_refusingClients.exchange(false)) platform::logf("Clients are accepted again\n");
        callDelegate(_acceptDelegate, [&](OVSocketDidAcceptConnectionDelegate& d) {
            d.socketDidAcceptConnectionWithSocket(this, accepted);
        });
        // Nobody took it: close it rather than leave the peer hanging.
        if (accepted.use_count() == 1) accepted->close();
    }
}

// Main thread, from the accepting. The refused connection stays queued, so the
// level-triggered readiness would fire again at once and spin the main thread:
// stop watching for a short while, then look again.
void OVIPStreamSocket::backOffAccepting() {
    ++g_acceptsRefused;
    const int code = lastErrorCode();
    if (!g_refusingClients.exchange(true)) {
        platform::logf("Clients are being refused: no file descriptor is left for a new connection (%s); "
                       "retrying every %.2f s\n",
                       std::strerror(code), kAcceptBackOffSeconds);
    }
    Guard guard(lock());
    // A pending timer will look again anyway, so a second one is not started.
    if (!cfSocketCreated() || _acceptBackOffTimer) return;
    CFSocketDisableCallBacks(cfSocket(), kCFSocketReadCallBack);
    std::weak_ptr<OVSocket> weak = weak_from_this();
    _acceptBackOffTimer = platform::OneShotTimer::schedule(kAcceptBackOffSeconds, [weak](platform::OneShotTimer&) {
        auto self = std::static_pointer_cast<OVIPStreamSocket>(weak.lock());
        if (!self) return;
        Guard guard(self->lock());
        auto timer = std::move(self->_acceptBackOffTimer);  // released after the callback returns
        if (self->_socketListening && self->cfSocketCreated())
            CFSocketEnableCallBacks(self->cfSocket(), kCFSocketReadCallBack);
    });
}

// ---- connecting out ----

bool OVIPStreamSocket::connectTo(uint32_t address, uint16_t port, double seconds) {
    Guard guard(lock());
    if (_connectionTimerPending) return false;
    // The lock is held from here until the timer is marked pending. The connect report begins with
    // cancelConnectionTimer(), which needs the lock, so it cannot slip in between and leave a
    // timer running for a finished attempt.
    if (!OVIPSocket::connectTo(address, port)) return false;
    // Unread bytes of an earlier connection must not run into those of the new one.
    _inBuffer.clear();
    if (seconds > 0) startConnectionTimer(seconds);
    return true;
}

bool OVIPStreamSocket::connectTo(uint32_t address, uint16_t port) { return connectTo(address, port, 0.0); }

bool OVIPStreamSocket::connectToOnPort(const std::optional<std::string>& name, uint16_t port) {
    Guard guard(lock());
    if (port == 0 || !open()) return false;
    uint32_t address = htonl(INADDR_ANY);
    if (name && !resolveName(*name, &address)) return false;
    return connectTo(address, port, 5.0);
}

// Under the lock. The timer lives on the main thread; from another thread its
// creation is queued there, and a newer attempt or a completion voids it.
void OVIPStreamSocket::startConnectionTimer(double seconds) {
    // Set at once, even if the timer itself is created later on the main thread, so that
    // connectTo() sees the attempt.
    _connectionTimerPending = true;
    _connectionTimeout = seconds;
    const uint64_t attempt = ++_connectionAttempt;
    std::weak_ptr<OVSocket> weak = weak_from_this();
    auto arm = [weak, attempt, seconds] {
        if (auto self = std::static_pointer_cast<OVIPStreamSocket>(weak.lock())) self->armConnectionTimer(attempt, seconds);
    };
    if (platform::isMainThread()) arm();
    else platform::runOnMainThread(arm);
}

void OVIPStreamSocket::armConnectionTimer(uint64_t attempt, double seconds) {
    Guard guard(lock());
    // Say attempt 1 was queued from another thread and completed before this ran: cancelling moved
    // the counter to 2, and a new attempt to 3. The queued call still carries 1 and returns,
    // leaving the timer to the call that carries 3.
    if (!_connectionTimerPending || attempt != _connectionAttempt) return;
    std::weak_ptr<OVSocket> weak = weak_from_this();
    _connectionTimer = platform::OneShotTimer::schedule(seconds, [weak](platform::OneShotTimer& timer) {
        if (auto self = std::static_pointer_cast<OVIPStreamSocket>(weak.lock())) self->_connectTimeoutFired(timer);
    });
}

void OVIPStreamSocket::cancelConnectionTimer() {
    Guard guard(lock());
    _connectionTimerPending = false;
    // Voids an arming call that is still queued for the main thread.
    ++_connectionAttempt;
    if (_connectionTimer) {
        _connectionTimer->stop();
        _connectionTimer.reset();
    }
}

void OVIPStreamSocket::_connectTimeoutFired(platform::OneShotTimer& timer) {
    double interval = 0;
    {
        Guard guard(lock());
        // A timer that was replaced or cancelled is no longer in the slot, so its late call is
        // ignored.
        if (_connectionTimer.get() != &timer) return;
        interval = _connectionTimeout;
        _connectionTimer.reset();
        _connectionTimerPending = false;
    }
    callDelegate(_timeoutDelegate, [&](OVSocketConnectionAttemptDidTimeOutDelegate& d) {
        d.socketConnectionAttemptDidTimeOutAfter(this, interval);
    });
}

void OVIPStreamSocket::handleConnectCallbackWithData(const void* data) {
    // Comes first, so that a decided attempt cannot be reported as timed out as well.
    cancelConnectionTimer();
    // Null means connected; otherwise `data` points to the error number of the failed connect.
    if (data == nullptr) {
        handleConnectionEstablished();
        return;
    }
    {
        Guard guard(lock());
        _connectionErrorCode = _lastErrorCode = *static_cast<const int*>(data);
    }
    handleConnectionFailed();
}

void OVIPStreamSocket::handleConnectionEstablished() {
    {
        Guard guard(lock());
        if (!cfSocketCreated()) return;
        _socketConnected = true;
        getPeerName(&_peerSA);
    }
    callDelegate(_establishedDelegate, [&](OVSocketDidEstablishConnectionDelegate& d) { d.socketDidEstablishConnection(this); });
    // Sends on what is still buffered, for instance what the delegate's own writes could not get
    // out; with an empty buffer it does nothing.
    _writeToSocket();
}

void OVIPStreamSocket::handleConnectionFailed() {
    // Closed before the report, so the delegate can open and connect again from inside the
    // callback; _connectionErrorCode survives the close.
    close();
    callDelegate(_failedDelegate, [&](OVSocketConnectionAttemptFailedDelegate& d) { d.socketConnectionAttemptFailed(this); });
}

void OVIPStreamSocket::handleDisconnection() {
    bool wasOpen = false;
    {
        Guard guard(lock());
        // Testing and closing under one lock lets just one of two racing threads see true.
        // _inBuffer is not emptied here, so what arrived before the end can still be read.
        wasOpen = cfSocketCreated();
        close();
    }
    // Reported once, by whichever thread found the connection gone first.
    if (wasOpen) callDelegate(_disconnectedDelegate, [&](OVSocketGotDisconnectedDelegate& d) { d.socketGotDisconnected(this); });
}

// ---- events ----

void OVIPStreamSocket::handleReadCallbackWithData(const void*) {
    if (isListening()) handleNewConnection();
    else handleAvailableData();
}

void OVIPStreamSocket::handleWriteCallbackWithData(const void*) { handleWritableState(); }

void OVIPStreamSocket::handleWritableState() { _writeToSocket(); }

void OVIPStreamSocket::handleAvailableData() {
    ReadResult result;
    size_t before = 0, after = 0;
    {
        Guard guard(lock());
        if (!cfSocketCreated()) return;
        before = _inBuffer.size();
        result = _readFromSocket();
        after = _inBuffer.size();
    }
    if (after > before)
        callDelegate(_dataIsAvailableDelegate, [&](OVSocketDataIsAvailableDelegate& d) {
            // The whole unread length, not the growth: with 100 bytes unread and 50 new ones the
            // delegate is told 150.
            d.socketDataIsAvailableWithLength(this, static_cast<unsigned>(after));
        });
    if (result == ReadResult::kGone) handleDisconnection();
}

// Under the lock.
OVIPStreamSocket::ReadResult OVIPStreamSocket::_readFromSocket() {
    const size_t waiting = availableBytes();
    // Readable with nothing waiting: the peer has closed.
    if (waiting == 0) return ReadResult::kGone;
    std::vector<uint8_t> buffer(waiting);
    // One receive of what was counted. Bytes that come later, or the end of the stream, make the
    // socket readable again and are handled then.
    const int result = receiveIntoBytes(buffer.data(), buffer.size(), nullptr);
    if (result > 0) {
        _inBuffer.insert(_inBuffer.end(), buffer.begin(), buffer.begin() + result);
        return ReadResult::kRead;
    }
    if (result < 0 && isWouldBlock(_lastErrorCode)) return ReadResult::kNothing;
    return ReadResult::kGone;
}

// ---- writing ----

// Under the lock. A connected stream needs no address, so none is passed.
OVIPStreamSocket::WriteResult OVIPStreamSocket::_writeBufferedLocked() {
    WriteResult result;
    if (!_socketConnected || _outBuffer.empty()) return result;
    result.attempted = true;
    // A would-block answers 0 here: the attempt counts, with nothing sent, and sendBytes() has
    // switched on the write callback that will bring the next try.
    const int sent = sendBytes(_outBuffer.data(), _outBuffer.size(), nullptr);
    if (sent < 0) {
        result.broken = true;
        return result;
    }
    // With 1000 bytes buffered and 300 accepted, the last 700 move to the front for the next try.
    _outBuffer.erase(_outBuffer.begin(), _outBuffer.begin() + sent);
    result.sent = static_cast<unsigned>(sent);
    return result;
}

bool OVIPStreamSocket::_writeToSocket() {
    WriteResult result;
    {
        Guard guard(lock());
        result = _writeBufferedLocked();
    }
    if (result.broken) {
        handleDisconnection();
        return false;
    }
    if (!result.attempted) return false;
    callDelegate(_didSendDataDelegate, [&](OVSocketDidSendDataDelegate& d) { d.socketDidSendDataOfLength(this, result.sent); });
    return true;
}

void OVIPStreamSocket::write(const void* bytes, size_t length) {
    if (bytes == nullptr || length == 0) return;
    WriteResult flushed, direct;
    bool overflow = false;
    {
        Guard guard(lock());
        // Without a connection the bytes are dropped, not kept for later.
        if (!_socketConnected) return;
        // Bytes already waiting go first.
        flushed = _writeBufferedLocked();
        const auto* rest = static_cast<const uint8_t*>(bytes);
        size_t restLength = length;
        // New bytes may go out directly only when no older ones are left, otherwise they would
        // overtake them. For example, 1000 bytes wait and 500 are written: if the system takes the
        // 1000 and then 200, the last 300 are buffered and two reports follow, of 1000 and 200.
        if (!flushed.broken && _outBuffer.empty()) {
            // Nothing waits: offer the bytes straight to the system, keep the rest.
            const int sent = sendBytes(rest, restLength, nullptr);
            direct.attempted = true;
            direct.broken = sent < 0;
            if (sent > 0) {
                direct.sent = static_cast<unsigned>(sent);
                rest += sent;
                restLength -= static_cast<size_t>(sent);
            }
        }
        if (!flushed.broken && !direct.broken && restLength > 0) {
            if (_outBuffer.size() + restLength > kOVStreamSocketMaxUnsentBytes) {
                // A peer this far behind is treated as gone; its backlog is freed.
                overflow = true;
                std::vector<uint8_t>().swap(_outBuffer);
            } else {
                if (_outBuffer.capacity() == 0) _outBuffer.reserve(restLength);
                _outBuffer.insert(_outBuffer.end(), rest, rest + restLength);
            }
        }
    }
    for (const WriteResult* result : {&flushed, &direct}) {
        if (!result->attempted || result->broken) continue;
        callDelegate(_didSendDataDelegate, [&](OVSocketDidSendDataDelegate& d) { d.socketDidSendDataOfLength(this, result->sent); });
    }
    // Comes last, so that bytes which did go out are reported before the loss. Runs on the
    // writer's thread.
    if (flushed.broken || direct.broken || overflow) handleDisconnection();
}

void OVIPStreamSocket::writeData(const std::vector<uint8_t>& data) { write(data.data(), data.size()); }

void OVIPStreamSocket::writeString(const std::string& text, OVStringEncoding encoding) {
    std::optional<std::vector<uint8_t>> bytes = OVStringEncode(text, encoding);
    if (!bytes) return;
    bytes->push_back(0);
    writeData(*bytes);
}

void OVIPStreamSocket::writeString(const std::string& text) { writeString(text, OVStringEncoding::UTF8); }

size_t OVIPStreamSocket::unsentLength() const {
    Guard guard(lock());
    return _outBuffer.size();
}

// ---- reading (the in-buffer only) ----

size_t OVIPStreamSocket::read(void* buffer, size_t length) {
    Guard guard(lock());
    if (_inBuffer.empty() || buffer == nullptr) return 0;
    const size_t count = std::min(length, _inBuffer.size());
    std::memcpy(buffer, _inBuffer.data(), count);
    _inBuffer.erase(_inBuffer.begin(), _inBuffer.begin() + count);
    return count;
}

std::optional<std::vector<uint8_t>> OVIPStreamSocket::readDataOfLength(size_t length) {
    Guard guard(lock());
    if (_inBuffer.empty()) return std::nullopt;
    // Asked for 100 bytes with 40 buffered, this gives 40. A length of 0 gives an empty vector,
    // not nothing, when bytes are waiting.
    std::vector<uint8_t> data(std::min(length, _inBuffer.size()));
    read(data.data(), data.size());
    return data;
}

std::optional<std::vector<uint8_t>> OVIPStreamSocket::readData() {
    // Held over both steps, so the length still matches the buffer when it is read.
    Guard guard(lock());
    return readDataOfLength(_inBuffer.size());
}

size_t OVIPStreamSocket::readOntoData(std::vector<uint8_t>& data, size_t length) {
    std::optional<std::vector<uint8_t>> taken = readDataOfLength(length);
    if (!taken) return 0;
    data.insert(data.end(), taken->begin(), taken->end());
    return taken->size();
}

size_t OVIPStreamSocket::readOntoData(std::vector<uint8_t>& data) {
    Guard guard(lock());
    return readOntoData(data, _inBuffer.size());
}

std::optional<std::string> OVIPStreamSocket::readStringWithEncoding(OVStringEncoding encoding) {
    Guard guard(lock());
    if (_inBuffer.empty()) return std::nullopt;
    std::optional<std::string> text = OVStringDecode(_inBuffer.data(), _inBuffer.size(), encoding);
    // Emptied whatever the decoding gave, so a result of nothing can mean either no bytes or bytes
    // that could not be decoded.
    _inBuffer.clear();
    return text;
}

std::optional<std::string> OVIPStreamSocket::readString() { return readStringWithEncoding(OVStringEncoding::UTF8); }

size_t OVIPStreamSocket::readOntoString(std::string& text, OVStringEncoding encoding) {
    std::optional<std::string> taken = readStringWithEncoding(encoding);
    if (!taken) return 0;
    text += *taken;
    // Counts characters, not the bytes taken from the buffer.
    return OVStringCharacterCount(*taken);
}

size_t OVIPStreamSocket::readOntoString(std::string& text) { return readOntoString(text, OVStringEncoding::UTF8); }

size_t OVIPStreamSocket::bufferedLength() const {
    Guard guard(lock());
    return _inBuffer.size();
}
