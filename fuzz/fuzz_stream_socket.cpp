// A connected TCP stream socket receiving arbitrary client bytes over
// 127.0.0.1, read back through every read operation of OVIPStreamSocket.
//
// One connection is kept across inputs (a new one after the client closed).
// The socket's read and write events are raised by this program directly, on
// its one thread, after poll() has seen the descriptor ready: the same calls the
// event source makes on the main thread, thousands of times a second.
//
// Input layout: byte 0 the read style, byte 1 the client's chunk size, byte 2
// flags (bit 0: the client closes afterwards; bit 1: the server echoes the
// payload back); the rest is the payload the client sends, in at most eight
// pieces.
// Checked: every byte reaches the reader once and in order (string reads
// re-encode to the bytes they consumed), the in-buffer ends empty, a close is
// reported exactly once, an echo arrives intact.
#include "framework/net/OVIPStreamSocketDelegate.h"
#include "framework/net/OVIPTCPSocket.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "stream socket fuzz: %s\n", what);
    __builtin_trap();
}

class FuzzTCPSocket : public OVIPTCPSocket {
public:
    static std::shared_ptr<FuzzTCPSocket> make() { return std::shared_ptr<FuzzTCPSocket>(new FuzzTCPSocket()); }
    void readEvent() { handleReadCallbackWithData(nullptr); }
    void writeEvent() { handleWriteCallbackWithData(nullptr); }

protected:
    std::shared_ptr<OVIPStreamSocket> newSocketOfSameClass() const override { return make(); }
};

enum class Style { ReadData, ReadChunks, ReadOntoData, UTF8, ASCII, Latin1, AtTheEnd, kCount };

// Reads as the style says whenever data is reported, and checks what it got
// against the bytes the client sent.
struct Reader : OVSocketDataIsAvailableDelegate, OVSocketGotDisconnectedDelegate {
    Style style = Style::ReadData;
    size_t chunk = 1;
    std::vector<uint8_t> sent;   // the client's bytes of this input
    size_t consumed = 0;         // of `sent`, taken out of the in-buffer
    int disconnects = 0;

    void expect(const uint8_t* bytes, size_t length) {
        if (consumed + length > sent.size()) fault("more bytes read than sent");
        if (!std::equal(bytes, bytes + length, sent.begin() + static_cast<std::ptrdiff_t>(consumed)))
            fault("bytes read differ from bytes sent");
        consumed += length;
    }
    void readString(OVIPStreamSocket& socket, OVStringEncoding encoding) {
        const size_t length = socket.bufferedLength();
        auto text = socket.readStringWithEncoding(encoding);
        if (socket.bufferedLength() != 0) fault("a string read left bytes behind");
        if (text) {
            auto again = OVStringEncode(*text, encoding);
            if (!again) fault("a decoded text does not encode again");
            expect(again->data(), again->size());
            if (again->size() != length) fault("a decoded text re-encodes to another length");
        } else {
            consumed += length;   // not valid in the encoding: dropped as a whole
        }
    }
    void drain(OVIPStreamSocket& socket) {
        while (auto data = socket.readData()) expect(data->data(), data->size());
    }
    void socketDataIsAvailableWithLength(OVSocket* base, unsigned length) override {
        auto& socket = static_cast<OVIPStreamSocket&>(*base);
        if (length != socket.bufferedLength()) fault("reported length is not the buffered length");
        switch (style) {
        case Style::ReadData: drain(socket); break;
        case Style::ReadChunks: {
            std::vector<uint8_t> buffer(chunk);
            for (size_t n; (n = socket.read(buffer.data(), buffer.size())) > 0;) expect(buffer.data(), n);
            break;
        }
        case Style::ReadOntoData: {
            std::vector<uint8_t> data;
            while (socket.readOntoData(data, chunk) > 0) {}
            expect(data.data(), data.size());
            break;
        }
        case Style::UTF8: readString(socket, OVStringEncoding::UTF8); break;
        case Style::ASCII: readString(socket, OVStringEncoding::ASCII); break;
        case Style::Latin1: readString(socket, OVStringEncoding::ISOLatin1); break;
        case Style::AtTheEnd:
        case Style::kCount: break;
        }
    }
    void socketGotDisconnected(OVIPStreamSocket*) override { ++disconnects; }
};

bool waitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, 5000) == 1;
}

struct Connection {
    std::shared_ptr<FuzzTCPSocket> listener = FuzzTCPSocket::make();
    std::shared_ptr<OVIPStreamSocket> server;
    std::shared_ptr<Reader> reader = std::make_shared<Reader>();
    int client = -1;

    Connection() {
        OVSocket::ignoreBrokenPipes();
        if (!listener->listenAt(std::string("127.0.0.1"), 0)) fault("cannot listen on 127.0.0.1");
    }
    void connect() {
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(listener->sockPort());
        if (::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) fault("client cannot connect");
        // No-delay both ways (as the Flash clients' sockets are): small pieces
        // leave at once instead of waiting for delayed acknowledgements.
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        timeval limit{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (!waitFor(listener->nativeSocketHandle(), POLLIN)) fault("no connection to accept");
        server = listener->acceptConnection();
        if (!server || !server->isConnected()) fault("accepting failed");
        static_cast<OVIPTCPSocket&>(*server).setTCPNoDelay(true);
        reader->disconnects = 0;
        server->setDelegate(reader);
    }
    FuzzTCPSocket& socket() { return static_cast<FuzzTCPSocket&>(*server); }

    // Raises read events until the reader has seen (or the buffer holds) `total` bytes.
    void pumpUntil(size_t total) {
        while (reader->consumed + server->bufferedLength() < total) {
            if (!waitFor(server->nativeSocketHandle(), POLLIN)) fault("sent bytes never arrived");
            socket().readEvent();
            if (reader->disconnects != 0) fault("disconnected while the client is still there");
        }
    }
    void sendAll(const uint8_t* bytes, size_t length) {
        while (length > 0) {
            const ssize_t n = ::send(client, bytes, length, MSG_NOSIGNAL);
            if (n <= 0) fault("client send failed");
            bytes += n;
            length -= static_cast<size_t>(n);
        }
    }
    void echo(const std::vector<uint8_t>& payload) {
        server->writeData(payload);
        std::vector<uint8_t> back(payload.size());
        size_t got = 0;
        while (got < back.size()) {
            if (server->unsentLength() > 0 && waitFor(server->nativeSocketHandle(), POLLOUT)) socket().writeEvent();
            const ssize_t n = ::recv(client, back.data() + got, back.size() - got, 0);
            if (n <= 0) fault("echo did not arrive");
            got += static_cast<size_t>(n);
        }
        if (back != payload) fault("echo differs from the payload");
    }
    void closeClient() {
        ::close(client);
        client = -1;
        for (int rounds = 0; reader->disconnects == 0; ++rounds) {
            if (rounds > 1000 || !waitFor(server->nativeSocketHandle(), POLLIN)) fault("close never reported");
            socket().readEvent();
        }
        socket().readEvent();   // a late event on the closed socket is ignored
        if (reader->disconnects != 1 || server->cfSocketCreated()) fault("close not reported exactly once");
        server.reset();
    }
};

Connection* connection = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    connection = new Connection();   // lives for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    Connection& c = *connection;
    if (!c.server) c.connect();
    Reader& reader = *c.reader;
    reader.style = static_cast<Style>(data[0] % static_cast<uint8_t>(Style::kCount));
    reader.chunk = size_t(data[1] % 64) + 1;
    const bool closeAfter = (data[2] & 1) != 0, echoBack = (data[2] & 2) != 0;
    reader.sent.assign(data + 3, data + size);
    reader.consumed = 0;

    // At most eight chunks per input, so that one input costs a bounded number of system calls.
    const size_t sendChunk = std::max(size_t(data[1]) + 1, (reader.sent.size() + 7) / 8);
    for (size_t offset = 0; offset < reader.sent.size(); offset += sendChunk) {
        const size_t length = std::min(sendChunk, reader.sent.size() - offset);
        c.sendAll(reader.sent.data() + offset, length);
        c.pumpUntil(offset + length);
    }
    reader.drain(*c.server);
    if (reader.consumed != reader.sent.size() || c.server->bufferedLength() != 0) fault("bytes left unread");
    if (echoBack && !reader.sent.empty()) c.echo(reader.sent);
    if (closeAfter) c.closeClient();
    return 0;
}
