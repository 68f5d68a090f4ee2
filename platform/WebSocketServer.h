#pragma once
// A WebSocket server that sends the same bytes to every client, and answers a
// plain HTTP "GET /" on the same port with the live touch page.
//
// Threads: every socket lives on the main thread. listen(), stop(),
// disconnectClient() and clientStatistics() are main-thread calls (from
// another thread they run there and the caller waits). broadcast() may be
// called from any thread: the bytes are posted to the main thread and sent
// there. clientCount() and port() may be read from any thread. The callbacks
// run on the main thread.
//
// Slow clients: a client whose unsent bytes exceed the backlog limit gets no
// frame until its backlog is back under the limit; it then gets the newest
// frame broadcast meanwhile (older ones are skipped). A client with unsent
// bytes that takes none of them for the dead-client time is dropped, with a
// log line; so is a client that takes no bytes at all for that time (what it
// has taken is judged, not how its backlog changes). A client whose queued
// bytes (frames and the server's own control replies, such as pongs, in Qt's
// buffer and the kernel's) exceed the drop limit is dropped at once.
//
// Hostile peers: frames and messages from clients are capped
// (maxIncomingBytes; a larger one closes the connection with "too much
// data"), read and ignored. A handshake from a web page whose Origin is not
// allowed (see WebSocketOrigin.h) is answered 403 with one log line per
// origin. At most maxPendingRequests connections may be still sending their
// request; more are closed at once, and each has requestTimeoutSeconds to
// finish it. When accepting fails for want of descriptors the server stops
// accepting for a quarter of a second (the connection stays queued), logs it
// once, and says so when a client gets through again. The listen backlog is
// the system's largest (net.core.somaxconn).
//
// An owner that builds frames per client instead asks canTakeFrame() (main
// thread) before it sends to one client with sendTo(); a client it was told
// "no" about is reported once through the ready callback (main thread) as
// soon as its backlog is back under the limit.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class WebSocketServer {
public:
    struct Options {
        std::size_t backlogLimitBytes = 256 * 1024;
        double deadClientSeconds = 5.0;
        // The page served for "GET /": a Qt resource path.
        std::string pagePath = ":/web/index.html";
        // More than this queued for one client drops it.
        std::size_t dropLimitBytes = 1024 * 1024;
        // The largest frame and message a client may send.
        std::size_t maxIncomingBytes = 64 * 1024;
        // Origins allowed beyond the built-in ones; "*" allows every origin.
        std::vector<std::string> allowedOrigins;
        std::size_t maxPendingRequests = 256;
        double requestTimeoutSeconds = 5.0;
        // The icon served for "GET /favicon.ico" (a PNG): a Qt resource path.
        std::string iconPath = ":/images/brenvo-tuio.png";
    };
    struct ClientStatistics {
        std::uint64_t id = 0;
        std::size_t unsentBytes = 0;
        std::uint64_t framesSent = 0;
        std::uint64_t framesSkipped = 0;
    };
    // Main thread: `id` is unique for the server's life; `peer` is "host:port".
    using ConnectedCallback = std::function<void(std::uint64_t id, const std::string& peer)>;
    // Main thread: `died` is true when the connection failed or was dropped
    // as dead, false for an orderly close (by either side or by stop()).
    using DisconnectedCallback = std::function<void(std::uint64_t id, bool died)>;
    // Main thread: a client canTakeFrame() refused can take a frame again.
    using ReadyCallback = std::function<void(std::uint64_t id)>;

    WebSocketServer();
    explicit WebSocketServer(Options options);
    ~WebSocketServer();  // stop(); main thread
    WebSocketServer(const WebSocketServer&) = delete;
    WebSocketServer& operator=(const WebSocketServer&) = delete;

    // Set before listen(); not changed while listening.
    void setCallbacks(ConnectedCallback connected, DisconnectedCallback disconnected, ReadyCallback ready = {});

    // Listens on every address; port 0 lets the system pick. An already
    // listening server is stopped first. False with a readable message (the
    // port and the system's reason) when the port cannot be had.
    bool listen(std::uint16_t port, std::string* errorMessage = nullptr);
    // While listening: moves the listening socket to `port`, keeping every
    // client. False with a message when the new port cannot be had; the old
    // one then keeps serving.
    bool moveTo(std::uint16_t port, std::string* errorMessage = nullptr);
    // Closes every client (close frame "going away") and the listening socket.
    void stop();
    bool isListening() const;
    // The bound port while listening, else 0.
    std::uint16_t port() const;

    // One binary message with these bytes to every client. Any thread.
    void broadcast(std::vector<std::uint8_t> bytes);
    std::size_t clientCount() const;
    // Main thread only. The ids of the clients connected now.
    std::vector<std::uint64_t> clientIDs() const;
    // Main thread only. True when the client's backlog is under its limit;
    // false for an unknown client, or one over its limit (that one is then
    // reported through the ready callback once it can take a frame).
    bool canTakeFrame(std::uint64_t id);
    // Main thread only. One binary message with these bytes to that client,
    // whatever its backlog; false for an unknown client.
    bool sendTo(std::uint64_t id, const std::uint8_t* bytes, std::size_t size);
    void disconnectClient(std::uint64_t id);
    // Main thread only. The path of the client's upgrade request ("/" when it
    // gave none); empty for an unknown client.
    std::string clientPath(std::uint64_t id) const;
    std::vector<ClientStatistics> clientStatistics() const;
    const Options& options() const;

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
};

} // namespace platform
