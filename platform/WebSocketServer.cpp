#include "platform/WebSocketServer.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/WebSocketOrigin.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <set>

namespace platform {
namespace {

constexpr qsizetype kMaxRequestHeaderBytes = 8192;
constexpr int kWatchdogIntervalMs = 250;
constexpr int kAcceptBackOffMs = 250;
constexpr std::size_t kMaxOriginsLogged = 64;

// "host:port"; an IPv4 peer of the dual-stack listener is named in its IPv4
// form ("127.0.0.1", not "::ffff:127.0.0.1"), as the other outputs name peers.
template <typename Socket>
std::string peerKey(const Socket& socket) {
    QHostAddress address = socket.peerAddress();
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4) address = QHostAddress(ipv4);
    return address.toString().toStdString() + ":" + std::to_string(socket.peerPort());
}

// Bytes the kernel still holds for the peer (not sent or not acknowledged).
qint64 kernelBacklog(qintptr descriptor) {
    int queued = 0;
    if (descriptor < 0 || ::ioctl(static_cast<int>(descriptor), SIOCOUTQ, &queued) != 0) return 0;
    return queued;
}

QByteArray httpResponse(const char* status, const QByteArray& type, const QByteArray& body) {
    QByteArray out = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
                     "\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    return out + body;
}

bool isUpgradeRequest(const QByteArray& header) {
    for (const QByteArray& line : header.split('\n')) {
        const QByteArray lower = line.trimmed().toLower();
        if (lower.startsWith("upgrade:") && lower.contains("websocket")) return true;
    }
    return false;
}

// The value of the first header field `name` (lower case, with its colon),
// and whether there is one.
bool headerField(const QByteArray& header, const QByteArray& name, QByteArray* value) {
    for (const QByteArray& line : header.split('\n')) {
        const QByteArray trimmedLine = line.trimmed();
        if (!trimmedLine.toLower().startsWith(name)) continue;
        *value = trimmedLine.mid(name.size()).trimmed();
        return true;
    }
    return false;
}

// The largest listen backlog the system grants.
int systemMaxBacklog() {
    static const int backlog = [] {
        int value = 0;
        if (std::FILE* file = std::fopen("/proc/sys/net/core/somaxconn", "re")) {
            if (std::fscanf(file, "%d", &value) != 1) value = 0;
            std::fclose(file);
        }
        return value > 0 ? value : SOMAXCONN;
    }();
    return backlog;
}

// Whether the process can open one more descriptor now.
bool descriptorAvailable(qintptr listening) {
    const int probe = ::fcntl(static_cast<int>(listening), F_DUPFD_CLOEXEC, 0);
    if (probe < 0) return false;
    ::close(probe);
    return true;
}

// Qt's WebSockets ask for a TLS backend with every new connection, and Qt
// loads its backend plugin on first asking, again and again while that fails
// (out of descriptors: one warning per connection). Asked once while
// descriptors are to be had, it is loaded for the life of the process.
void loadTlsBackendOnce() {
    static const bool loaded = [] {
        (void)QSslSocket::activeBackend();
        return true;
    }();
    (void)loaded;
}

std::string machineName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

} // namespace

struct WebSocketServer::Impl {
    struct Client {
        QPointer<QWebSocket> socket;
        QPointer<QTcpSocket> tcp;                   // its connection (owned by the WebSocket)
        std::shared_ptr<const QByteArray> pending;  // newest frame it could not take yet
        QElapsedTimer sinceProgress;                // restarted whenever it took bytes or has none unsent
        qint64 written = 0;                         // bytes handed to the kernel, in all
        qint64 lastTaken = 0;                       // bytes it had taken at the last look
        qintptr descriptor = -1;                    // of its TCP connection, for the kernel's queue
        std::uint64_t framesSent = 0;
        std::uint64_t framesSkipped = 0;
        bool droppedAsDead = false;
        bool refused = false;                       // canTakeFrame() said no; the owner waits for "ready"
    };

    explicit Impl(Options o) : options(std::move(o)) {}

    Options options;
    ConnectedCallback connected;
    DisconnectedCallback disconnected;
    ReadyCallback ready;
    // Everything below: main thread only, except the two atomics.
    std::unique_ptr<QObject> context;  // owns the connections of a listening period
    std::unique_ptr<QTcpServer> tcp;
    std::unique_ptr<QWebSocketServer> ws;
    std::unique_ptr<QTimer> watchdog;
    std::map<std::uint64_t, Client> clients;
    // Connections handed to the WebSocket server, by peer, until the
    // WebSocket for them appears (QWebSocket does not expose its socket).
    struct HandedOver {
        qintptr descriptor = -1;
        QPointer<QTcpSocket> tcp;
    };
    std::map<std::string, HandedOver> handedOver;
    std::uint64_t nextID = 1;
    QByteArray page;
    std::string hostName;                  // this machine's, for the page's own origin
    std::set<const QTcpSocket*> requests;  // connections still sending their request
    std::set<std::string> originsLogged;   // refused origins already in the log
    bool acceptRefused = false;            // accepting failed and was not yet followed by a success
    QByteArray icon;  // empty: none (404)
    std::atomic<std::size_t> clientCount{0};
    std::atomic<std::uint16_t> port{0};

    bool listen(std::uint16_t wanted, std::string* errorMessage);
    std::unique_ptr<QTcpServer> openListener(std::uint16_t wanted, std::string* errorMessage);
    bool moveTo(std::uint16_t wanted, std::string* errorMessage);
    void stop();
    void onTcpConnection();
    void onAcceptError();
    void watchRequest(QTcpSocket* socket);
    void requestDone(QTcpSocket* socket);
    void inspectRequest(QTcpSocket* socket);
    bool originAllowed(QTcpSocket* socket, const QByteArray& header);
    void answerHttp(QTcpSocket* socket, const QByteArray& header);
    void onWebSocket();
    void removeClient(std::uint64_t id);
    // Marks the client dropped, aborts its connection and removes it once the
    // current walk over the table is over.
    void drop(std::uint64_t id, Client& client, const char* why);
    bool dropIfOverLimit(std::uint64_t id, Client& client);
    static qint64 unsentBytes(const Client& client);
    void sendTo(Client& client, const std::shared_ptr<const QByteArray>& frame);
    void flushPending(Client& client);
    void reportIfReady(std::uint64_t id, Client& client);
    void send(const std::shared_ptr<const QByteArray>& frame);
    void checkDeadClients();
};

bool WebSocketServer::Impl::listen(std::uint16_t wanted, std::string* errorMessage) {
    stop();
    QFile pageFile(QString::fromStdString(options.pagePath));
    page = pageFile.open(QIODevice::ReadOnly) ? pageFile.readAll() : QByteArray("<!doctype html><p>No page.</p>");
    hostName = machineName();
    loadTlsBackendOnce();
    QFile iconFile(QString::fromStdString(options.iconPath));
    icon = iconFile.open(QIODevice::ReadOnly) ? iconFile.readAll() : QByteArray();
    context = std::make_unique<QObject>();
    tcp = openListener(wanted, errorMessage);
    if (!tcp) {
        context.reset();
        return false;
    }
    ws = std::make_unique<QWebSocketServer>(QStringLiteral("Brenvo TUIO"), QWebSocketServer::NonSecureMode);
    QObject::connect(ws.get(), &QWebSocketServer::newConnection, context.get(), [this] { onWebSocket(); });
    watchdog = std::make_unique<QTimer>();
    QObject::connect(watchdog.get(), &QTimer::timeout, context.get(), [this] { checkDeadClients(); });
    watchdog->setInterval(kWatchdogIntervalMs);  // ticking only while a client is connected
    port = tcp->serverPort();
    return true;
}

std::unique_ptr<QTcpServer> WebSocketServer::Impl::openListener(std::uint16_t wanted, std::string* errorMessage) {
    auto listener = std::make_unique<QTcpServer>();
    listener->setListenBacklogSize(systemMaxBacklog());
    if (!listener->listen(QHostAddress::Any, wanted)) {
        if (errorMessage) {
            // "...: the bound address is already in use."
            QString reason = listener->errorString();
            if (!reason.isEmpty()) reason[0] = reason[0].toLower();
            *errorMessage = "The WebSocket server could not listen on port " + std::to_string(wanted) + ": " +
                            reason.toStdString() + ".";
        }
        return nullptr;
    }
    QObject::connect(listener.get(), &QTcpServer::newConnection, context.get(), [this] { onTcpConnection(); });
    QObject::connect(listener.get(), &QTcpServer::acceptError, context.get(),
                     [this](QAbstractSocket::SocketError) { onAcceptError(); });
    return listener;
}

bool WebSocketServer::Impl::moveTo(std::uint16_t wanted, std::string* errorMessage) {
    if (!tcp) return listen(wanted, errorMessage);
    if (wanted != 0 && wanted == port.load()) return true;
    auto next = openListener(wanted, errorMessage);
    if (!next) return false;
    // Requests still being read on the old port go with it; upgraded
    // connections no longer belong to it.
    tcp = std::move(next);
    port = tcp->serverPort();
    return true;
}

void WebSocketServer::Impl::stop() {
    if (!tcp) return;
    context.reset();  // no more signals reach this object from the old sockets
    watchdog.reset();
    auto closing = std::move(clients);
    clients.clear();
    handedOver.clear();
    requests.clear();
    originsLogged.clear();
    clientCount = 0;
    for (auto& [id, client] : closing) {
        if (client.socket) {
            client.socket->close(QWebSocketProtocol::CloseCodeGoingAway);
            client.socket->deleteLater();
        }
        if (disconnected) disconnected(id, false);
    }
    ws.reset();
    tcp->close();
    tcp.reset();  // request sockets still being read are its children and go with it
    port = 0;
}

void WebSocketServer::Impl::onTcpConnection() {
    if (acceptRefused) {
        acceptRefused = false;
        logf("WebSocket clients are accepted again");
    }
    while (QTcpSocket* socket = tcp->nextPendingConnection()) {
        if (requests.size() >= options.maxPendingRequests) {
            // Too many connections still sending their request (slow or
            // idle peers): this one is closed before it costs anything more.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        watchRequest(socket);
    }
}

// QTcpServer stops accepting after an error it cannot get past, such as
// running out of descriptors, and never starts again by itself: the queued
// connection waits while accepting rests, then it is tried again.
void WebSocketServer::Impl::onAcceptError() {
    if (!tcp) return;
    // Once an accept has failed, Qt reports that error again after every
    // later round that merely found the queue empty; with a descriptor to be
    // had, accepting goes on at once.
    if (descriptorAvailable(tcp->socketDescriptor())) {
        tcp->resumeAccepting();
        return;
    }
    if (!acceptRefused) {
        acceptRefused = true;
        logf("WebSocket clients are being refused: %s; retrying every %.2f s",
             tcp->errorString().toUtf8().constData(), kAcceptBackOffMs / 1000.0);
    }
    tcp->pauseAccepting();
    QTimer::singleShot(kAcceptBackOffMs, context.get(), [this, listener = QPointer<QTcpServer>(tcp.get())] {
        if (listener && listener == tcp.get()) tcp->resumeAccepting();
    });
}

void WebSocketServer::Impl::watchRequest(QTcpSocket* socket) {
    requests.insert(socket);
    QObject::connect(socket, &QTcpSocket::readyRead, context.get(), [this, socket] { inspectRequest(socket); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QObject::destroyed, context.get(), [this, socket] { requestDone(socket); });
    // A peer that never finishes its request does not hold the socket.
    QTimer::singleShot(static_cast<int>(options.requestTimeoutSeconds * 1000.0), socket, [socket] {
        if (socket->property("brenvoAnswered").isNull()) socket->abort();
    });
}

// A request socket answered, handed over or gone (the pointer is only compared).
void WebSocketServer::Impl::requestDone(QTcpSocket* socket) { requests.erase(socket); }

void WebSocketServer::Impl::inspectRequest(QTcpSocket* socket) {
    if (!socket->property("brenvoAnswered").isNull()) return;
    // Peek only: an upgrade hands the unread request to the WebSocket server.
    const QByteArray seen = socket->peek(kMaxRequestHeaderBytes + 1);
    const qsizetype end = seen.indexOf("\r\n\r\n");
    if (end < 0) {
        if (seen.size() > kMaxRequestHeaderBytes) {
            socket->setProperty("brenvoAnswered", true);
            requestDone(socket);
            socket->write(httpResponse("431 Request Header Fields Too Large", "text/plain", "Request too large\n"));
            socket->disconnectFromHost();
        }
        return;
    }
    const QByteArray header = seen.left(end);
    socket->setProperty("brenvoAnswered", true);
    requestDone(socket);
    if (!isUpgradeRequest(header)) {
        answerHttp(socket, header);
        return;
    }
    if (!originAllowed(socket, header)) {
        socket->read(header.size() + 4);
        socket->write(httpResponse("403 Forbidden", "text/plain", "This origin may not read the touches\n"));
        socket->disconnectFromHost();
        return;
    }
    QObject::disconnect(socket, nullptr, context.get(), nullptr);
    QObject::disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The WebSocket takes the connection over; it must not also go with the
    // listening server.
    socket->setParent(nullptr);
    const std::string peer = peerKey(*socket);
    handedOver[peer] = HandedOver{socket->socketDescriptor(), socket};
    // A connection whose handshake Qt refuses never becomes a WebSocket: its
    // entry goes with it (one that became a client was taken already).
    QObject::connect(socket, &QObject::destroyed, context.get(), [this, peer] {
        if (auto it = handedOver.find(peer); it != handedOver.end() && !it->second.tcp) handedOver.erase(it);
    });
    ws->handleConnection(socket);
}

// A web page's handshake carries its origin; one that may not read the
// touches is named in the log once, with the setting that would allow it.
bool WebSocketServer::Impl::originAllowed(QTcpSocket* socket, const QByteArray& header) {
    QByteArray origin, host;
    const bool hasOrigin = headerField(header, "origin:", &origin);
    headerField(header, "host:", &host);
    if (isAllowedWebSocketOrigin(hasOrigin, origin.toStdString(), host.toStdString(), options.allowedOrigins,
                                 hostName))
        return true;
    const std::string shown = printableOrigin(origin.toStdString());
    if (originsLogged.size() < kMaxOriginsLogged && originsLogged.insert(shown).second) {
        logf("WebSocket client %s refused: the web page's origin \"%s\" may not read the touches "
             "(\"WebSocketAllowedOrigins\" allows it)",
             peerKey(*socket).c_str(), shown.c_str());
    }
    return false;
}

void WebSocketServer::Impl::answerHttp(QTcpSocket* socket, const QByteArray& header) {
    const QList<QByteArray> words = header.left(header.indexOf("\r\n")).split(' ');
    const QByteArray method = words.value(0);
    const QByteArray path = words.value(1).split('?').value(0);
    socket->read(header.size() + 4);
    if (method != "GET") {
        socket->write(httpResponse("405 Method Not Allowed\r\nAllow: GET", "text/plain", "Only GET is served\n"));
    } else if (path == "/") {
        socket->write(httpResponse("200 OK", "text/html; charset=utf-8", page));
    } else if (path == "/favicon.ico" && !icon.isEmpty()) {
        socket->write(httpResponse("200 OK", "image/png", icon));
    } else {
        socket->write(httpResponse("404 Not Found", "text/plain", "Not found\n"));
    }
    socket->disconnectFromHost();  // after the answer has been written
}

void WebSocketServer::Impl::onWebSocket() {
    while (QWebSocket* socket = ws->nextPendingConnection()) {
        const std::uint64_t id = nextID++;
        Client& client = clients[id];
        client.socket = socket;
        client.sinceProgress.start();
        const std::string peer = peerKey(*socket);
        if (auto it = handedOver.find(peer); it != handedOver.end()) {
            client.descriptor = it->second.descriptor;
            client.tcp = it->second.tcp;
            handedOver.erase(it);
        }
        // Nothing a client sends is used: a frame or message beyond the cap
        // closes the connection ("too much data") before Qt gathers it.
        socket->setMaxAllowedIncomingFrameSize(options.maxIncomingBytes);
        socket->setMaxAllowedIncomingMessageSize(options.maxIncomingBytes);
        clientCount = clients.size();
        if (!watchdog->isActive()) watchdog->start();
        // Messages from clients are read by Qt and dropped: nothing is echoed.
        QObject::connect(socket, &QWebSocket::bytesWritten, context.get(), [this, id](qint64 bytes) {
            auto it = clients.find(id);
            if (it == clients.end()) return;
            it->second.written += bytes;
            flushPending(it->second);
            reportIfReady(id, it->second);
        });
        QObject::connect(socket, &QWebSocket::disconnected, context.get(), [this, id] { removeClient(id); });
        // After Qt has read what the client sent (and queued its answers to
        // pings): a client that makes the server queue more than the drop
        // limit for it goes.
        if (client.tcp) {
            QObject::connect(client.tcp, &QTcpSocket::readyRead, context.get(), [this, id] {
                if (auto it = clients.find(id); it != clients.end()) dropIfOverLimit(id, it->second);
            });
        }
        if (connected) connected(id, peer);
    }
}

void WebSocketServer::Impl::removeClient(std::uint64_t id) {
    auto it = clients.find(id);
    if (it == clients.end()) return;
    QWebSocket* socket = it->second.socket;
    const auto code = socket ? socket->closeCode() : QWebSocketProtocol::CloseCodeAbnormalDisconnection;
    const bool died = it->second.droppedAsDead ||
                      (code != QWebSocketProtocol::CloseCodeNormal && code != QWebSocketProtocol::CloseCodeGoingAway);
    clients.erase(it);
    clientCount = clients.size();
    if (clients.empty() && watchdog) watchdog->stop();  // an idle server wakes nobody
    if (socket) socket->deleteLater();
    if (disconnected) disconnected(id, died);
}

void WebSocketServer::Impl::drop(std::uint64_t id, Client& client, const char* why) {
    if (client.droppedAsDead) return;
    client.droppedAsDead = true;
    logf("WebSocket client %s %s and was dropped", peerKey(*client.socket).c_str(), why);
    // Nothing more from this connection reaches the table; abort() does not
    // always report the disconnection itself, so the removal is queued.
    QObject::disconnect(client.socket, nullptr, context.get(), nullptr);
    if (client.tcp) QObject::disconnect(client.tcp, nullptr, context.get(), nullptr);
    client.socket->abort();
    QTimer::singleShot(0, context.get(), [this, id] { removeClient(id); });
}

bool WebSocketServer::Impl::dropIfOverLimit(std::uint64_t id, Client& client) {
    if (!client.socket || client.droppedAsDead) return client.droppedAsDead;
    if (static_cast<std::size_t>(unsentBytes(client)) <= options.dropLimitBytes) return false;
    const std::string why = "had more than " + std::to_string(options.dropLimitBytes) + " bytes queued";
    drop(id, client, why.c_str());
    return true;
}

// Qt's write buffer and the kernel's send queue together: a peer that stops
// reading fills the kernel's queue first, and Qt's buffer only after it.
qint64 WebSocketServer::Impl::unsentBytes(const Client& client) {
    if (!client.socket) return 0;
    return client.socket->bytesToWrite() + kernelBacklog(client.descriptor);
}

void WebSocketServer::Impl::sendTo(Client& client, const std::shared_ptr<const QByteArray>& frame) {
    const qint64 unsent = unsentBytes(client);
    if (static_cast<std::size_t>(unsent) > options.backlogLimitBytes) {
        if (client.pending) ++client.framesSkipped;
        client.pending = frame;
        return;
    }
    client.pending.reset();
    client.socket->sendBinaryMessage(*frame);
    ++client.framesSent;
}

void WebSocketServer::Impl::flushPending(Client& client) {
    // A copy: sendTo() clears `pending` before it sends the frame.
    if (auto frame = client.pending; frame && client.socket) sendTo(client, frame);
}

// A refused client under its limit again is reported once; the callback may
// send to it, never edit the table.
void WebSocketServer::Impl::reportIfReady(std::uint64_t id, Client& client) {
    if (!client.refused || !client.socket || client.droppedAsDead) return;
    if (static_cast<std::size_t>(unsentBytes(client)) > options.backlogLimitBytes) return;
    client.refused = false;
    if (ready) ready(id);
}

void WebSocketServer::Impl::send(const std::shared_ptr<const QByteArray>& frame) {
    for (auto& [id, client] : clients) {
        if (client.socket && !client.droppedAsDead) sendTo(client, frame);
    }
}

// Progress is what the client has taken: the bytes handed to the kernel less
// what the kernel still holds for it. A change in its unsent count is no
// proof: with frames of one size a reader may show "one frame queued" at
// every look, and a client that only sends pings grows its queue without
// taking anything.
void WebSocketServer::Impl::checkDeadClients() {
    const auto deadMs = static_cast<qint64>(options.deadClientSeconds * 1000.0);
    char why[64];
    std::snprintf(why, sizeof why, "took nothing for %.1f s", options.deadClientSeconds);
    for (auto& [id, client] : clients) {
        if (!client.socket || client.droppedAsDead || dropIfOverLimit(id, client)) continue;
        const qint64 kernel = kernelBacklog(client.descriptor);
        const qint64 unsent = client.socket->bytesToWrite() + kernel;
        if (client.pending && static_cast<std::size_t>(unsent) <= options.backlogLimitBytes) flushPending(client);
        reportIfReady(id, client);
        const qint64 taken = client.written - kernel;
        if (unsent == 0 || taken != client.lastTaken) client.sinceProgress.restart();
        client.lastTaken = taken;
        if (client.sinceProgress.elapsed() >= deadMs) drop(id, client, why);
    }
}

// ---- Public face ----------------------------------------------------------

WebSocketServer::WebSocketServer() : WebSocketServer(Options{}) {}
WebSocketServer::WebSocketServer(Options options) : _impl(std::make_shared<Impl>(std::move(options))) {}

WebSocketServer::~WebSocketServer() {
    runOnMainThread([this] { _impl->stop(); }, true);
}

void WebSocketServer::setCallbacks(ConnectedCallback connected, DisconnectedCallback disconnected,
                                   ReadyCallback ready) {
    _impl->connected = std::move(connected);
    _impl->disconnected = std::move(disconnected);
    _impl->ready = std::move(ready);
}

bool WebSocketServer::listen(std::uint16_t port, std::string* errorMessage) {
    bool ok = false;
    runOnMainThread([&] { ok = _impl->listen(port, errorMessage); }, true);
    return ok;
}

bool WebSocketServer::moveTo(std::uint16_t port, std::string* errorMessage) {
    bool ok = false;
    runOnMainThread([&] { ok = _impl->moveTo(port, errorMessage); }, true);
    return ok;
}

void WebSocketServer::stop() {
    runOnMainThread([this] { _impl->stop(); }, true);
}

bool WebSocketServer::isListening() const { return _impl->port.load() != 0; }
std::uint16_t WebSocketServer::port() const { return _impl->port.load(); }
std::size_t WebSocketServer::clientCount() const { return _impl->clientCount.load(); }
const WebSocketServer::Options& WebSocketServer::options() const { return _impl->options; }

void WebSocketServer::broadcast(std::vector<std::uint8_t> bytes) {
    auto frame = std::make_shared<const QByteArray>(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    std::weak_ptr<Impl> weak = _impl;
    runOnMainThread([weak, frame] {
        if (auto impl = weak.lock()) impl->send(frame);
    });
}

std::vector<std::uint64_t> WebSocketServer::clientIDs() const {
    std::vector<std::uint64_t> ids;
    ids.reserve(_impl->clients.size());
    for (const auto& [id, client] : _impl->clients) {
        if (client.socket && !client.droppedAsDead) ids.push_back(id);
    }
    return ids;
}

bool WebSocketServer::canTakeFrame(std::uint64_t id) {
    auto it = _impl->clients.find(id);
    if (it == _impl->clients.end() || !it->second.socket || it->second.droppedAsDead) return false;
    Impl::Client& client = it->second;
    client.refused = static_cast<std::size_t>(Impl::unsentBytes(client)) > _impl->options.backlogLimitBytes;
    return !client.refused;
}

bool WebSocketServer::sendTo(std::uint64_t id, const std::uint8_t* bytes, std::size_t size) {
    auto it = _impl->clients.find(id);
    if (it == _impl->clients.end() || !it->second.socket || it->second.droppedAsDead) return false;
    // Raw data: the socket copies the payload into its frame, so one encoding
    // serves every client without a copy of its own.
    it->second.socket->sendBinaryMessage(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)));
    ++it->second.framesSent;
    _impl->dropIfOverLimit(id, it->second);
    return true;
}

void WebSocketServer::disconnectClient(std::uint64_t id) {
    runOnMainThread([this, id] {
        auto it = _impl->clients.find(id);
        if (it != _impl->clients.end() && it->second.socket) it->second.socket->close();
    }, true);
}

std::string WebSocketServer::clientPath(std::uint64_t id) const {
    auto it = _impl->clients.find(id);
    if (it == _impl->clients.end() || !it->second.socket) return {};
    const QString path = it->second.socket->requestUrl().path();
    return path.isEmpty() ? std::string("/") : path.toStdString();
}

std::vector<WebSocketServer::ClientStatistics> WebSocketServer::clientStatistics() const {
    std::vector<ClientStatistics> out;
    runOnMainThread([&] {
        for (const auto& [id, client] : _impl->clients) {
            const auto unsent = static_cast<std::size_t>(Impl::unsentBytes(client));
            out.push_back({id, unsent, client.framesSent, client.framesSkipped});
        }
    }, true);
    return out;
}

} // namespace platform
