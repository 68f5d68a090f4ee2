#pragma once
// One osc.tcp target of the TUIO/TCP output: a connection this bridge makes to a
// receiver (liblo's "oscdump osc.tcp://:PORT", the reference TUIO library's
// TCP receiver), over which every frame's bundle in the target's profile goes
// after its 4-byte big-endian length. A broken or refused connection is made
// again after a back-off (0.25 s, doubling up to 8 s, back to 0.25 s once
// connected); state() says where it stands. Frames while it is not connected
// are not kept; the first frame of every connection sets every living touch.
// A receiver that cannot keep up is served under the stream clients'
// slow-client policy (held back, then one bundle of the newest state;
// stalled for 5 s: the connection is made anew).
//
// Threading: connect() and the connection outcomes on the main thread (from
// another thread connect() is posted there); frames as OVStreamClientReceiver;
// state() from any thread.

#include "framework/osc/OVTUIOFrameWriter.h"
#include "framework/stream/OVStreamClientReceiver.h"

#include <atomic>
#include <memory>
#include <string>

class OVTUIOTCPTargetReceiver;
using OVTUIOTCPTargetReceiverRef = std::shared_ptr<OVTUIOTCPTargetReceiver>;

class OVTUIOTCPTargetReceiver : public OVStreamClientReceiver,
                                public OVSocketDidEstablishConnectionDelegate,
                                public OVSocketConnectionAttemptFailedDelegate,
                                public OVSocketConnectionAttemptDidTimeOutDelegate {
public:
    enum class State { connecting, connected, waiting };
    static constexpr double kFirstRetrySeconds = 0.25;
    static constexpr double kLongestRetrySeconds = 8.0;

    // For a host already resolved to `address` (network order); no target for
    // port 0. Nothing is connected until connect().
    static OVTUIOTCPTargetReceiverRef create(const std::string& host, std::uint16_t port, std::uint32_t address,
                                             OVTUIOProfile profile = OVTUIOProfile::cursor2D);
    // "<host as given>:<port>:TUIO:OSC:TCP"
    static std::string receiverIDForHost(const std::string& host, std::uint16_t port);
    ~OVTUIOTCPTargetReceiver() override;

    // Starts connecting (and reconnecting until the target is removed).
    void connect();
    OVTUIOProfile profile() const { return _profile; }
    State state() const { return _state; }
    // "connected", "connecting", or "reconnecting in 2 s".
    std::string stateText() const;
    // Connections made so far.
    std::uint64_t connections() const { return _connections; }

    // Stops reconnecting, closes, and has the owner remove the target.
    void receiverShouldQuit() override;

    // Connection outcomes (main thread).
    void socketDidEstablishConnection(OVIPStreamSocket* socket) override;
    void socketConnectionAttemptFailed(OVIPStreamSocket* socket) override;
    void socketConnectionAttemptDidTimeOutAfter(OVIPStreamSocket* socket, double seconds) override;

    OVTUIOTCPTargetReceiver(std::string host, std::uint32_t address, std::uint16_t port, OVTUIOProfile profile)
        : _host(std::move(host)), _address(address), _port(port), _profile(profile) {}

    // The host as it was given and the port.
    const std::string& host() const { return _host; }
    std::uint16_t port() const { return _port; }

protected:
    std::span<const std::uint8_t> writeBuiltFrame(const OVSlowClientPolicy::BuiltFrame& frame,
                                                  std::uint32_t source) override;
    // A broken or stalled connection: made anew after the back-off.
    void connectionEnded(bool died) override;

private:
    void connectOnMainThread();
    void abandonAttempt();
    void retryLater();

    const std::string _host;
    const std::uint32_t _address;
    const std::uint16_t _port;
    const OVTUIOProfile _profile;
    std::atomic<State> _state{State::waiting};
    std::atomic<double> _retryDelay{kFirstRetrySeconds};   // the wait before the next attempt
    std::atomic<double> _waiting{0};                       // the wait in progress
    std::atomic<bool> _quitting{false};
    std::atomic<std::uint64_t> _connections{0};
    // Main thread only: the attempt in progress and its socket thread.
    std::shared_ptr<OVIPTCPSocket> _attempt;
    std::unique_ptr<platform::Thread> _attemptThread;
    std::shared_ptr<platform::OneShotTimer> _retryTimer;
    // Under the socket guard: one per source, made for its first frame built for it.
    OVTUIOSourceWriters _ownWriters;
    LWOSCData _framed;
};
