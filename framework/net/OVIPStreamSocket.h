#pragma once
// The connection-oriented flavour of the IPv4 socket. A listening stream socket
// accepts every pending connection on a read event and hands each, as a new
// connected socket of its own class, to its delegate. A connected one buffers
// what it reads (in-buffer) and what it could not send yet (out-buffer),
// finishes sending on write reports, and reports the peer's disconnection.
// Strings are written zero-terminated (the Flash XML socket framing).
//
// Limits: at most kOVStreamSocketMaxUnsentBytes wait unsent; a write that would
// go past that closes the socket and reports socketGotDisconnected(), as a broken
// connection does.
//
// Threading: any thread (see OVSocket). Accepting, reading, write reports and
// connect outcomes run on the main thread; write() sends at once on the
// caller's thread. The connect time-out runs on the main thread.

#include "framework/net/OVIPSocket.h"
#include "framework/net/OVIPStreamSocketDelegate.h"
#include "framework/net/OVStringEncoding.h"
#include "platform/Timer.h"

inline constexpr size_t kOVStreamSocketMaxUnsentBytes = size_t(1) << 20;

class OVIPStreamSocket : public OVIPSocket {
public:
    ~OVIPStreamSocket() override;

    bool isConnectionOriented() const override { return true; }
    void setDelegate(std::weak_ptr<OVSocketDelegate> delegate) override;
    int connectionErrorCode() const;
    bool connectionWasRefused() const;

    // A new connected socket of this socket's class, or null (none pending).
    std::shared_ptr<OVIPStreamSocket> acceptConnection();

    // False while a time limit is pending. With `seconds` > 0 a time-out is
    // reported if the attempt has not completed by then (the socket stays open);
    // completing the attempt cancels it.
    bool connectTo(uint32_t address, uint16_t port, double seconds);
    bool connectTo(uint32_t address, uint16_t port) override;
    // Opens if needed; a null name is any address; 5 s limit.
    bool connectToOnPort(const std::optional<std::string>& name, uint16_t port);

    // Reading takes from the in-buffer only.
    size_t read(void* buffer, size_t length);
    std::optional<std::vector<uint8_t>> readDataOfLength(size_t length);
    std::optional<std::vector<uint8_t>> readData();
    size_t readOntoData(std::vector<uint8_t>& data, size_t length);
    size_t readOntoData(std::vector<uint8_t>& data);
    // Decodes and empties the whole in-buffer (also when decoding fails).
    std::optional<std::string> readStringWithEncoding(OVStringEncoding encoding);
    std::optional<std::string> readString();
    size_t readOntoString(std::string& text, OVStringEncoding encoding);
    size_t readOntoString(std::string& text);
    size_t bufferedLength() const;

    // Dropped unless connected. Sends at once; only the rest is kept.
    void write(const void* bytes, size_t length);
    void writeData(const std::vector<uint8_t>& data);
    void writeString(const std::string& text, OVStringEncoding encoding);
    void writeString(const std::string& text);
    size_t unsentLength() const;

    // Accept calls, process-wide, that failed for want of a descriptor
    // (EMFILE, ENFILE, ENOBUFS, ENOMEM). Any thread.
    static unsigned long acceptsRefusedForDescriptors();
    // How long a listening socket stops watching for connections after such
    // a failure, in seconds: the connection stays queued and would otherwise
    // wake the main thread again at once.
    static constexpr double kAcceptBackOffSeconds = 0.25;

protected:
    OVIPStreamSocket();
    // A new, unopened socket of the same class (accepting makes one per connection).
    virtual std::shared_ptr<OVIPStreamSocket> newSocketOfSameClass() const;
    bool _initWithConnectedNativeHandle(CFSocketNativeHandle native);

    void handleConnectCallbackWithData(const void* data) override;
    void handleReadCallbackWithData(const void* data) override;
    void handleWriteCallbackWithData(const void* data) override;
    void handleAvailableData() override;
    void handleConnectionEstablished() override;
    void handleConnectionFailed() override;
    void handleDisconnection() override;
    void handleNewConnection() override;
    void handleWritableState() override;

private:
    struct WriteResult {
        bool attempted = false;
        bool broken = false;
        unsigned sent = 0;
    };
    enum class ReadResult { kRead, kNothing, kGone };
    ReadResult _readFromSocket();
    bool _writeToSocket();
    WriteResult _writeBufferedLocked();
    void _connectTimeoutFired(platform::OneShotTimer& timer);
    void startConnectionTimer(double seconds);
    void armConnectionTimer(uint64_t attempt, double seconds);
    void cancelConnectionTimer();
    void backOffAccepting();

    std::vector<uint8_t> _outBuffer;
    std::vector<uint8_t> _inBuffer;
    platform::OneShotTimerRef _connectionTimer;   // main thread creates and drops it
    platform::OneShotTimerRef _acceptBackOffTimer;  // main thread only, like the accepting
    int _connectionErrorCode = 0;
    bool _connectionTimerPending = false;
    uint64_t _connectionAttempt = 0;
    double _connectionTimeout = 0;

    OVSocketConnectionAttemptDidTimeOutDelegate* _timeoutDelegate = nullptr;
    OVSocketGotDisconnectedDelegate* _disconnectedDelegate = nullptr;
    OVSocketConnectionAttemptFailedDelegate* _failedDelegate = nullptr;
    OVSocketDidAcceptConnectionDelegate* _acceptDelegate = nullptr;
    OVSocketDidEstablishConnectionDelegate* _establishedDelegate = nullptr;
};

using OVIPStreamSocketRef = std::shared_ptr<OVIPStreamSocket>;
