/*
 * Sends and receives datagrams through one native socket, with queues per endpoint for each
 * direction. Outgoing data goes straight to the system while _outQueue is empty; what the system
 * does not take now waits there until _sendDatagrams() gets it out. Incoming data is moved by
 * handleAvailableData() into _inQueue, and the receive methods all take it from there through
 * recvfrom(). The queues and the byte count _availDataCount are shared under a recursive lock,
 * which lets locked methods call one another; delegates are called after the locked block has
 * ended.
 */
#include "framework/net/OVIPDatagramSocket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>

using Guard = std::scoped_lock<platform::RecursiveMutex>;

OVIPDatagramSocket::OVIPDatagramSocket() = default;

void OVIPDatagramSocket::setDelegate(std::weak_ptr<OVSocketDelegate> delegate) {
    Guard guard(lock());
    OVIPSocket::setDelegate(std::move(delegate));
    // Follows the base call, since it reads back the delegate just set. The cast gives null for a
    // delegate without the error interface.
    _readWriteErrorDelegate = dynamic_cast<OVSocketHadReadWriteErrorDelegate*>(lockedDelegate().get());
}

bool OVIPDatagramSocket::connectTo(uint32_t address, uint16_t port) {
    Guard guard(lock());
    _socketConnected = OVIPSocket::connectTo(address, port);
    if (_socketConnected) {
        // The peer's address is kept for sends that name no endpoint. Data received before is
        // discarded together with its count, as the two must agree; a failed attempt leaves both
        // alone.
        getPeerName(&_peerSA);
        _inQueue.clear();
        _availDataCount = 0;
    }
    return _socketConnected;
}

void OVIPDatagramSocket::ignoreIncoming() {
    Guard guard(lock());
    if (!cfSocketCreated()) return;
    CFSocketDisableCallBacks(cfSocket(), kCFSocketReadCallBack);
    const int smallest = 1;   // raised to the kernel's minimum
    ::setsockopt(nativeSocketHandle(), SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
}

bool OVIPDatagramSocket::setPeer(const std::optional<std::string>& name, uint16_t port) {
    Guard guard(lock());
    if (port == 0 || !open()) return false;
    // Stays the address when no name is given; a name that does not resolve ends the call before
    // any connect.
    uint32_t address = htonl(INADDR_ANY);
    if (name && !resolveName(*name, &address)) return false;
    return connectTo(address, port);
}

// ---- sending ----

int OVIPDatagramSocket::sendto(const void* bytes, size_t length, const OVEndpoint* endpoint) {
    // Answers the error code if this very datagram failed hard, otherwise 0. A queued datagram
    // also answers 0, because its outcome is known only later and then goes to the delegate.
    if (bytes == nullptr || length == 0) return 0;
    Sent direct = Sent::kNothing;
    int result = 0;
    int failure = 0;
    {
        Guard guard(lock());
        if (endpoint == nullptr && !_socketConnected) return 0;
        OVEndpoint destination = endpoint != nullptr ? *endpoint : OVEndpointFromSocketAddress(_peerSA);
        sockaddr_in to{};
        // A malformed endpoint stops here and so never becomes a key of _outQueue;
        // _sendOneDatagram() relies on that when it converts the key back unchecked.
        if (!OVEndpointToSocketAddress(destination, &to)) return 0;
        // Nothing waits: the datagram goes straight out, as it would after
        // queueing it and sending the head of the queue. Only a datagram the
        // system does not take now is queued.
        if (_outQueue.empty()) {
            result = sendBytes(bytes, length, &to);
            // A result of 0 leaves kNothing in place, which sends the datagram to the queue below.
            if (result != 0) direct = result > 0 ? Sent::kSent : Sent::kFailed;
            // Copied while the lock is held, before another thread's send can overwrite it.
            if (result < 0) failure = _lastErrorCode;
        }
        if (direct == Sent::kNothing) {
            std::deque<Datagram>& waiting = _outQueue[std::move(destination)];
            // A destination that cannot keep up loses its oldest datagrams.
            while (waiting.size() >= kOVDatagramSocketMaxQueuedPerEndpoint) waiting.pop_front();
            const auto* first = static_cast<const uint8_t*>(bytes);
            waiting.emplace_back(first, first + length);
        }
    }
    if (direct == Sent::kSent) {
        const unsigned sent = static_cast<unsigned>(result);
        callDelegate(_didSendDataDelegate, [&](OVSocketDidSendDataDelegate& d) { d.socketDidSendDataOfLength(this, sent); });
    } else if (direct == Sent::kFailed) {
        handleSocketError();   // a datagram that failed hard is dropped
    } else {
        // The datagram is in the queue now. The queue is tried at once, since the system may have
        // room again; if not, everything stays where it is.
        _sendDatagrams();
    }
    return failure;
}

int OVIPDatagramSocket::sendData(const std::vector<uint8_t>& data, const OVEndpoint* endpoint) {
    return sendto(data.data(), data.size(), endpoint);
}

void OVIPDatagramSocket::sendToEach(const void* bytes, size_t length, std::span<const OVEndpoint* const> endpoints,
                                    std::span<int> errors) {
    // Cleared before the early return, so the caller can read it in any case. It needs a place for
    // each endpoint, as it is indexed by the endpoint's position.
    std::fill(errors.begin(), errors.end(), 0);
    if (bytes == nullptr || length == 0 || endpoints.empty()) return;
    size_t sentCount = 0;
    size_t failedCount = 0;
    size_t done = 0;
    {
        Guard guard(lock());
        // Something waits already: each datagram takes its place behind it,
        // as sendto() would queue it.
        while (_outQueue.empty() && done < endpoints.size()) {
            // A batch that blocks halfway answers what it dealt with, and the next round answers
            // 0. With 5 endpoints and a block after 3, done becomes 3, the second call ends the
            // loop, and endpoints 3 and 4 go through sendto().
            const size_t dealt = _sendBatch(bytes, length, endpoints, errors, done, sentCount, failedCount);
            if (dealt == 0) break;   // would block: the rest is queued below
            done += dealt;
        }
    }
    // sendto() does its own reporting, so the two counts below cover the batches alone.
    for (size_t i = done; i < endpoints.size(); ++i) errors[i] = sendto(bytes, length, endpoints[i]);
    // Reported as sendto() reports each datagram, without the lock.
    const unsigned sentLength = static_cast<unsigned>(std::min<size_t>(length, UINT_MAX));
    for (size_t i = 0; i < sentCount; ++i)
        callDelegate(_didSendDataDelegate, [&](OVSocketDidSendDataDelegate& d) { d.socketDidSendDataOfLength(this, sentLength); });
    for (size_t i = 0; i < failedCount; ++i) handleSocketError();
}

size_t OVIPDatagramSocket::_sendBatch(const void* bytes, size_t length, std::span<const OVEndpoint* const> endpoints,
                                      std::span<int> errors, size_t first, size_t& sentCount, size_t& failedCount) {
    const int native = nativeSocketHandle();
    // Answering 0 looks like a block to sendToEach(), which then leaves the datagrams to sendto().
    if (native < 0) return 0;
    const size_t count = std::min(kBatch, endpoints.size() - first);
    // The arrays only grow and are reused by later batches. They must grow before the loop below,
    // which stores pointers into _batchAddresses.
    if (_batchHeaders.size() < count) {
        _batchHeaders.resize(count);
        _batchAddresses.resize(count);
    }
    // One iovec for all: every datagram carries the same bytes.
    iovec payload{const_cast<void*>(bytes), length};
    const size_t ready = count;
    for (size_t i = 0; i < count; ++i) {
        const OVEndpoint* endpoint = endpoints[first + i];
        sockaddr_in& to = _batchAddresses[i];
        to = sockaddr_in{};
        // AF_UNSPEC marks an entry that the sending loop must pass over.
        if (endpoint == nullptr || !OVEndpointToSocketAddress(*endpoint, &to)) to.sin_family = AF_UNSPEC;
        mmsghdr& header = _batchHeaders[i];
        header = mmsghdr{};
        header.msg_hdr.msg_name = &to;
        header.msg_hdr.msg_namelen = sizeof to;
        header.msg_hdr.msg_iov = &payload;
        header.msg_hdr.msg_iovlen = 1;
    }
    // Counts the entries settled in any way: sent, skipped or failed. For good, good, malformed,
    // good, the first run is entries 0 and 1; once they are sent, entry 2 is skipped and entry 3
    // forms a run of its own.
    size_t dealt = 0;
    while (dealt < ready) {
        // An endpoint that is not one (sendto() sends nothing for it) is skipped.
        if (_batchAddresses[dealt].sin_family != AF_INET) {
            ++dealt;
            continue;
        }
        size_t run = dealt;
        while (run < ready && _batchAddresses[run].sin_family == AF_INET) ++run;
        const int sent = ::sendmmsg(native, &_batchHeaders[dealt], static_cast<unsigned>(run - dealt), MSG_NOSIGNAL);
        // May be fewer than the run. The loop then starts again at the first unsent entry, and if
        // that one cannot go, the next call fails with its error code.
        if (sent > 0) {
            sentCount += static_cast<size_t>(sent);
            dealt += static_cast<size_t>(sent);
            continue;
        }
        // sendmmsg() stops at the first datagram it cannot send and tells
        // only of that one: it is told apart, and the batch goes on after it.
        const int code = errno;
        _lastErrorCode = code;
        if (isWouldBlock(code)) {
            // Asks for a callback once the socket can take more, so that the queued rest can go
            // out.
            CFSocketEnableCallBacks(cfSocket(), kCFSocketWriteCallBack);
            return dealt;   // the rest waits in the queue
        }
        // dealt counts within this batch, errors over all endpoints, hence the offset.
        errors[first + dealt] = code;
        ++failedCount;
        ++dealt;
    }
    // Nothing is left to wait for: sendToEach() starts a batch only while _outQueue is empty, and
    // the whole batch has been dealt with.
    CFSocketDisableCallBacks(cfSocket(), kCFSocketWriteCallBack);
    return dealt;
}

void OVIPDatagramSocket::sendString(const std::string& text, const OVEndpoint* endpoint) {
    sendString(text, OVStringEncoding::UTF8, endpoint);
}

void OVIPDatagramSocket::sendString(const std::string& text, OVStringEncoding encoding, const OVEndpoint* endpoint) {
    std::optional<std::vector<uint8_t>> bytes = OVStringEncode(text, encoding);
    // Text that the encoding cannot express sends nothing, while an empty text still sends its
    // zero byte.
    if (!bytes) return;
    bytes->push_back(0);
    sendData(*bytes, endpoint);
}

// Sends until the queue is empty or the system blocks. A hard failure does not end the loop, since
// the failed datagram has left the queue. True means something was sent or is still waiting; false
// means the queue was empty or held only datagrams that failed.
bool OVIPDatagramSocket::_sendDatagrams() {
    bool sentAny = false;
    for (;;) {
        unsigned length = 0;
        Sent outcome;
        {
            Guard guard(lock());
            outcome = _sendOneDatagram(&length);
        }
        // Reported one by one, without this call's hold on the lock.
        if (outcome == Sent::kSent) {
            sentAny = true;
            callDelegate(_didSendDataDelegate, [&](OVSocketDidSendDataDelegate& d) { d.socketDidSendDataOfLength(this, length); });
        } else if (outcome == Sent::kFailed) {
            handleSocketError();
        } else {
            return sentAny || outcome == Sent::kBlocked;
        }
    }
}

OVIPDatagramSocket::Sent OVIPDatagramSocket::_sendOneDatagram(unsigned* sentLength) {
    if (_outQueue.empty()) return Sent::kNothing;
    auto it = _outQueue.begin();
    // There is a front to take, because an entry is erased as soon as its last datagram goes.
    Datagram& datagram = it->second.front();
    sockaddr_in to{};
    OVEndpointToSocketAddress(it->first, &to);
    const int result = sendBytes(datagram.data(), datagram.size(), &to);
    // Would-block, or no native socket yet: everything stays for a later try.
    if (result == 0) return Sent::kBlocked;
    if (result > 0) {
        // Usually this empties the datagram. After a shorter send the remainder stays at the head
        // and goes out on the next try.
        datagram.erase(datagram.begin(), datagram.begin() + std::min<size_t>(result, datagram.size()));
        *sentLength = static_cast<unsigned>(result);
    }
    // A datagram that failed hard is dropped, so it cannot hold back the others.
    if (result < 0 || datagram.empty()) it->second.pop_front();
    // Keeps _outQueue.empty() meaning that nothing waits, the test by which sendto() and
    // sendToEach() choose the direct way.
    if (it->second.empty()) _outQueue.erase(it);
    return result > 0 ? Sent::kSent : Sent::kFailed;
}

size_t OVIPDatagramSocket::queuedDatagramCount() const {
    Guard guard(lock());
    size_t count = 0;
    for (const auto& entry : _outQueue) count += entry.second.size();
    return count;
}

// ---- receiving ----

void OVIPDatagramSocket::handleAvailableData() {
    Received outcome;
    uint32_t available = 0;
    {
        Guard guard(lock());
        outcome = _receiveDatagrams();
        // Read under the same lock as the receive, so the delegate is told the total as it stood
        // right after this datagram.
        available = _availDataCount;
    }
    if (outcome == Received::kError) handleSocketError();
    if (outcome == Received::kQueued)
        callDelegate(_dataIsAvailableDelegate,
                     [&](OVSocketDataIsAvailableDelegate& d) { d.socketDataIsAvailableWithLength(this, available); });
}

void OVIPDatagramSocket::handleWritableState() { _sendDatagrams(); }

void OVIPDatagramSocket::handleSocketError() {
    callDelegate(_readWriteErrorDelegate, [&](OVSocketHadReadWriteErrorDelegate& d) { d.socketHadReadWriteError(this); });
}

// Takes at most one datagram per call and expects the caller to hold the lock.
OVIPDatagramSocket::Received OVIPDatagramSocket::_receiveDatagrams() {
    const int native = nativeSocketHandle();
    if (native < 0) return Received::kNothing;
    size_t waiting = availableBytes();
    if (waiting == 0) {
        // The count is 0 both for an empty queue and for a zero-length datagram
        // (or a pending error); a peek tells them apart, and an empty datagram
        // is consumed so that its report does not repeat.
        uint8_t probe = 0;
        // MSG_TRUNC answers the datagram's real length although the probe holds one byte, and
        // MSG_PEEK leaves it in place: a datagram of 300 bytes answers 300, which then sizes the
        // buffer.
        const ssize_t peeked = ::recv(native, &probe, 1, MSG_PEEK | MSG_TRUNC);
        if (peeked < 0) {
            if (isWouldBlock(errno)) return Received::kNothing;
            _lastErrorCode = errno;
            return Received::kError;
        }
        if (peeked == 0) {
            ::recv(native, &probe, 0, 0);
            return Received::kNothing;
        }
        waiting = static_cast<size_t>(peeked);
    }
    Datagram buffer(waiting);
    sockaddr_in from{};
    const int result = receiveIntoBytes(buffer.data(), buffer.size(), &from);
    if (result > 0) {
        buffer.resize(static_cast<size_t>(result));
        // The count must equal the bytes held in _inQueue: it is raised here, lowered in
        // recvfrom() and zeroed in connectTo().
        _availDataCount += static_cast<uint32_t>(result);
        _inQueue[OVEndpointFromSocketAddress(from)].push_back(std::move(buffer));
        return Received::kQueued;
    }
    if (result == 0) return Received::kNothing;
    return isWouldBlock(_lastErrorCode) ? Received::kNothing : Received::kError;
}

size_t OVIPDatagramSocket::recvfrom(void* buffer, size_t length, OVEndpoint* endpoint) {
    Guard guard(lock());
    if (_inQueue.empty() || buffer == nullptr || length == 0) return 0;
    auto it = endpoint != nullptr ? _inQueue.find(*endpoint) : _inQueue.end();
    // The endpoint is a wish, not a filter: if nothing from it waits, the first entry is served
    // instead. Callers learn the real sender from *endpoint afterwards.
    if (it == _inQueue.end()) it = _inQueue.begin();
    Datagram& datagram = it->second.front();
    // One call never joins two datagrams. If 10 bytes wait and length is 4, the call gives 4 and
    // leaves 6 at the head for the next one.
    const size_t count = std::min(datagram.size(), length);
    std::memcpy(buffer, datagram.data(), count);
    datagram.erase(datagram.begin(), datagram.begin() + count);
    // Copied before the entry, and the key with it, may be erased below.
    if (endpoint != nullptr) *endpoint = it->first;
    if (datagram.empty()) it->second.pop_front();
    if (it->second.empty()) _inQueue.erase(it);
    _availDataCount -= static_cast<uint32_t>(count);
    return count;
}

std::optional<std::vector<uint8_t>> OVIPDatagramSocket::receiveDataOfLength(size_t length, OVEndpoint* endpoint) {
    Guard guard(lock());
    if (length == 0 || _availDataCount == 0) return std::nullopt;
    // The count covers all waiting datagrams, but recvfrom() serves only one, so the buffer is cut
    // afterwards. With datagrams of 5 and 7 bytes and a length of 20, it starts at 12 bytes and
    // ends at 5 if the first is served.
    std::vector<uint8_t> data(std::min<size_t>(length, _availDataCount));
    data.resize(recvfrom(data.data(), data.size(), endpoint));
    return data;
}

std::optional<std::vector<uint8_t>> OVIPDatagramSocket::receiveDataFromEndpoint(OVEndpoint* endpoint) {
    Guard guard(lock());
    // Asking for the whole count guarantees that the datagram served is taken completely. The lock
    // is held across both steps so that the count still fits the queue.
    return receiveDataOfLength(_availDataCount, endpoint);
}

size_t OVIPDatagramSocket::receiveOntoData(std::vector<uint8_t>& data, OVEndpoint* endpoint) {
    Guard guard(lock());
    return receiveOntoData(data, _availDataCount, endpoint);
}

size_t OVIPDatagramSocket::receiveOntoData(std::vector<uint8_t>& data, size_t length, OVEndpoint* endpoint) {
    std::optional<std::vector<uint8_t>> received = receiveDataOfLength(length, endpoint);
    // Leaves data untouched when nothing waits; otherwise the new bytes go behind what it already
    // holds.
    if (!received) return 0;
    data.insert(data.end(), received->begin(), received->end());
    return received->size();
}

std::optional<std::string> OVIPDatagramSocket::receiveStringFromEndpoint(OVEndpoint* endpoint) {
    return receiveStringWithEncoding(OVStringEncoding::UTF8, endpoint);
}

std::optional<std::string> OVIPDatagramSocket::receiveStringWithEncoding(OVStringEncoding encoding,
                                                                         OVEndpoint* endpoint) {
    std::optional<std::vector<uint8_t>> data = receiveDataFromEndpoint(endpoint);
    if (!data) return std::nullopt;
    // The datagram has left the queue by now, so a failed decode does not bring it back. A closing
    // zero byte, as sendString() adds, is passed to the decoder with the rest.
    return OVStringDecode(data->data(), data->size(), encoding);
}

size_t OVIPDatagramSocket::receiveOntoString(std::string& text, OVEndpoint* endpoint) {
    return receiveOntoString(text, OVStringEncoding::UTF8, endpoint);
}

size_t OVIPDatagramSocket::receiveOntoString(std::string& text, OVStringEncoding encoding, OVEndpoint* endpoint) {
    std::optional<std::string> received = receiveStringWithEncoding(encoding, endpoint);
    if (!received) return 0;
    text += *received;
    // Counts the characters just added, not their bytes and not the whole text.
    return OVStringCharacterCount(*received);
}

uint32_t OVIPDatagramSocket::availableDataCount() const {
    Guard guard(lock());
    // Bytes over all endpoints and datagrams, so it can exceed what a single receive call returns.
    return _availDataCount;
}
