#pragma once
// The datagram flavour of the IPv4 socket. Incoming datagrams are moved, one
// per read event, into an in-queue per sending endpoint; outgoing datagrams
// wait in an out-queue per destination and are sent from there, as far as the
// system accepts them.
//
// Invariants (under the lock): no list in either queue is empty, no buffer in a
// list is empty, _availDataCount is the sum of the lengths in _inQueue, and no
// destination holds more than kOVDatagramSocketMaxQueuedPerEndpoint datagrams
// (the oldest are dropped first).
//
// Threading: any thread (see OVSocket); reads and write reports are handled on
// the main thread; sends run on the caller's thread, so socketDidSendDataOfLength()
// and socketHadReadWriteError() may be called there.

#include "framework/net/OVIPDatagramSocketDelegate.h"
#include "framework/net/OVIPSocket.h"
#include "framework/net/OVStringEncoding.h"

#include <sys/socket.h>

#include <deque>
#include <map>
#include <span>

inline constexpr size_t kOVDatagramSocketMaxQueuedPerEndpoint = 64;

class OVIPDatagramSocket : public OVIPSocket {
public:
    using Datagram = std::vector<uint8_t>;
    using Queue = std::map<OVEndpoint, std::deque<Datagram>>;

    bool isConnectionOriented() const override { return false; }
    void setDelegate(std::weak_ptr<OVSocketDelegate> delegate) override;

    // Connects to one peer (which then is the default destination) and discards
    // queued input.
    bool connectTo(uint32_t address, uint16_t port) override;
    // Opens if needed; a null name is any address. False for port 0.
    bool setPeer(const std::optional<std::string>& name, uint16_t port);

    // Queues one datagram for `endpoint` (null: the connected peer) and sends
    // what can go. Nothing for empty data, or without endpoint and peer.
    // Answers the error code when the system refused this datagram outright
    // (EACCES for a broadcast address, EHOSTUNREACH, ...), else 0 (sent,
    // queued or nothing to send).
    int sendto(const void* bytes, size_t length, const OVEndpoint* endpoint);
    int sendData(const std::vector<uint8_t>& data, const OVEndpoint* endpoint);
    // One datagram of `bytes` to each of `endpoints`, with the rules of
    // sendto() for each, but in one sendmmsg() system call per batch of up to
    // kBatch datagrams instead of one call per datagram. `errors[i]` receives
    // what sendto() would answer for endpoints[i] (0, or the code of a
    // datagram the system refused outright); a refused one does not hold
    // back the others. `errors` has the size of `endpoints`.
    static constexpr size_t kBatch = 256;
    void sendToEach(const void* bytes, size_t length, std::span<const OVEndpoint* const> endpoints,
                    std::span<int> errors);
    // Sends the text zero-terminated (the zero byte included) as one datagram.
    void sendString(const std::string& text, const OVEndpoint* endpoint);
    void sendString(const std::string& text, OVStringEncoding encoding, const OVEndpoint* endpoint);

    // Reads from the oldest datagram of the sender `*endpoint` names (when it
    // has one queued), else of the first queued sender, and names that sender
    // in `*endpoint`. A datagram can be read in parts.
    size_t recvfrom(void* buffer, size_t length, OVEndpoint* endpoint);
    std::optional<std::vector<uint8_t>> receiveDataOfLength(size_t length, OVEndpoint* endpoint);
    // The rest of the oldest queued datagram of one sender.
    std::optional<std::vector<uint8_t>> receiveDataFromEndpoint(OVEndpoint* endpoint);
    size_t receiveOntoData(std::vector<uint8_t>& data, OVEndpoint* endpoint);
    size_t receiveOntoData(std::vector<uint8_t>& data, size_t length, OVEndpoint* endpoint);
    std::optional<std::string> receiveStringFromEndpoint(OVEndpoint* endpoint);
    std::optional<std::string> receiveStringWithEncoding(OVStringEncoding encoding, OVEndpoint* endpoint);
    size_t receiveOntoString(std::string& text, OVEndpoint* endpoint);
    size_t receiveOntoString(std::string& text, OVStringEncoding encoding, OVEndpoint* endpoint);

    // For a socket that only sends: what arrives is never read (no read
    // callback, so a flood of datagrams to its port costs the main thread
    // nothing) and the kernel keeps as little of it as it can. Created
    // sockets only; any thread.
    void ignoreIncoming();

    // Bytes queued for reading, over all senders.
    uint32_t availableDataCount() const;
    // Datagrams waiting to be sent, over all destinations.
    size_t queuedDatagramCount() const;

protected:
    OVIPDatagramSocket();

    void handleConnectCallbackWithData(const void*) override {}
    void handleReadCallbackWithData(const void*) override { handleAvailableData(); }
    void handleWriteCallbackWithData(const void*) override { handleWritableState(); }
    void handleAvailableData() override;
    void handleWritableState() override;
    void handleSocketError();

private:
    enum class Received { kQueued, kNothing, kError };
    enum class Sent { kNothing, kBlocked, kSent, kFailed };
    Received _receiveDatagrams();
    // Sends queued datagrams until the queue is empty or the system would block;
    // a datagram that fails hard is reported and dropped.
    bool _sendDatagrams();
    Sent _sendOneDatagram(unsigned* sentLength);
    // Under the lock, nothing queued: sends to endpoints[first...] until the
    // system would block; answers how many were dealt with (sent or refused).
    size_t _sendBatch(const void* bytes, size_t length, std::span<const OVEndpoint* const> endpoints,
                      std::span<int> errors, size_t first, size_t& sentCount, size_t& failedCount);

    // Scratch of sendToEach(), under the lock: kept for its storage.
    std::vector<mmsghdr> _batchHeaders;
    std::vector<sockaddr_in> _batchAddresses;

    Queue _inQueue;
    Queue _outQueue;
    uint32_t _availDataCount = 0;
    OVSocketHadReadWriteErrorDelegate* _readWriteErrorDelegate = nullptr;
};

using OVIPDatagramSocketRef = std::shared_ptr<OVIPDatagramSocket>;
