/*
 * Runs the WebSocket output: a distributor that serves browsers on the stored port, and whose port
 * can be changed while the program runs. The constructor makes the distributor, sets this object
 * as its delegate and starts the server unless it is off; changePort later starts, moves or stops
 * the same distributor. _launchFailure links both to state(): filled by a failed launch and
 * cleared by a later start or switch-off, it tells an output that failed from one that is off. The
 * delegate calls only write log lines, and the destructor ends them.
 */
#include "src/outputs/websocket/BVWebSocketOutput.h"

#include "src/outputs/BVTUIOOutputSettings.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "src/outputs/websocket/BVWebSocketPreferencesGroup.h"

#include "platform/Log.h"

#include <mutex>

namespace {

// "127.0.0.1:50000", the client's address.
std::string peerOf(const OVTrackingDataReceiverRef& receiver) {
    // A receiver of another class is named by its id instead. The receiver must not be null, since
    // a failed cast falls through to a call on it.
    const auto* client = dynamic_cast<const OVWebSocketTUIOTrackingDataReceiver*>(receiver.get());
    return client != nullptr ? client->peer() : receiver->receiverID();
}

// Web pages beyond the built-in ones that may read the touches.
platform::WebSocketServer::Options serverOptions(const platform::UserDefaults& defaults) {
    platform::WebSocketServer::Options options;
    // Read once, when the constructor creates the distributor; changePort keeps that distributor
    // and does not read the origins again.
    options.allowedOrigins = BVSettings::webSocketAllowedOrigins(defaults);
    return options;
}

void logVerbose(const std::string& line) {
    if (platform::isVerboseLogging()) platform::log(platform::LogLevel::Info, line);
}

} // namespace

BVOutputRegistration BVWebSocketOutput::registration() {
    return BVOutputRegistration{
        "websocket",
        [](const BVOutputLaunchContext& context) { return std::make_unique<BVWebSocketOutput>(context); },
        [](const BVPreferencesGroupContext& context) -> std::unique_ptr<BVPreferencesGroup> {
            return std::make_unique<BVWebSocketPreferencesGroup>(context);
        },
        {BVSettingRule{PrefKeyWebSocketServerPort, BVSettingRule::portOrOff()}.withOption(
            "ws-port", "N", "CLIHelpWsPort", "CLIFormPortOrOff")},
        "OutputStateWebSocketTitle",
    };
}

// A stored port that is not a port (text, negative, above 65535) is not used:
// the registered fallback is, and the store keeps what it holds.
BVWebSocketOutput::BVWebSocketOutput(const BVOutputLaunchContext& context)
    : _distributor(OVWebSocketTUIOTrackingDataDistributor::create(serverOptions(context.defaults))) {
    // Set before the server starts, so that the first client to connect is logged too.
    _distributor->setDelegate(this);
    // Bound even when the output is off, because changePort can start this distributor later and
    // makes no bindings of its own.
    _motionThresholdBinding = BVBindMotionThreshold(context.defaults, _distributor);
    _keepAliveBinding = BVBindKeepAliveInterval(context.defaults, _distributor);
    // Tests and benchmarks: a port the system picks (the server always
    // listens on every address).
    const std::uint16_t port =
        context.serverAddressOverride ? 0 : BVSettings::webSocketServerPort(context.defaults);
    // Port 0 means off only when it comes from the setting; with the override it asks for a port
    // the system picks and must go on to start().
    if (port == 0 && !context.serverAddressOverride) {
        logVerbose("WebSocket server: off (WebSocketServerPort is 0)");
        return;
    }
    OVError error;
    if (start(port, &error)) return;
    // Kept after the alert, so that state() reports a failure and not an output switched off.
    _launchFailure = BVLocalized("SetupWebSocketServerError");
    if (context.alert) {
        // A thread the system refused is not a port in use.
        context.alert("SetupWebSocketServerError",
                      error.code == OVErrorCouldNotStartThread
                          ? BVLocalizedFormat("SetupOutputThreadRefusedDesc", {BVLocalized("OutputStateWebSocketTitle")})
                          : BVLocalizedFormat("SetupWebSocketServerErrorDesc",
                                              {error.localizedDescription(),
                                               BVPortRemedy(context, "--ws-port N", PrefKeyWebSocketServerPort)}));
    }
}

BVOutputState BVWebSocketOutput::state() const {
    BVOutputState state;
    state.title = BVLocalized("OutputStateWebSocketTitle");
    state.framesSent = _distributor->framesDistributed();
    state.running = isServing();
    if (state.running) {
        state.endpoints.push_back(BVLocalizedFormat("OutputStateWebSocketPort", {std::to_string(port())}));
        state.clients = _distributor->receiverCount();
    } else {
        // With no failure text, a stopped server was turned off by its setting or by
        // changePort(0).
        state.off = _launchFailure.empty();
        state.reason = state.off ? BVLocalized("OutputStateWebSocketOff") : _launchFailure;
    }
    return state;
}

// distributor() hands out shared references, so the distributor may outlive this object and must
// not keep a pointer to it.
BVWebSocketOutput::~BVWebSocketOutput() {
    // Waits for a delegate call in progress; none reaches this object after.
    _distributor->setDelegate<BVWebSocketOutput>(nullptr);
}

bool BVWebSocketOutput::start(std::uint16_t port, OVError* error) {
    bool started = false;
    {
        // The lock covers just the start and is released before the logging below.
        std::scoped_lock guard(_distributor->lock());
        started = _distributor->startDistributorWithObject(OVWebSocketTUIOStartConfiguration{port}, error);
    }
    if (started) {
        // Read back from the distributor, since the port asked for may have been 0.
        const std::string where = std::to_string(_distributor->port());
        logVerbose("WebSocket server and live page on TCP port " + where + ", any address: open http://localhost:" +
                   where + "/ to see your touches");
    }
    return started;
}

bool BVWebSocketOutput::isServing() const { return _distributor->isRunning() && _distributor->port() != 0; }

// Takes one of three paths: 0 stops the server, a stopped server is started, and a serving one is
// moved. The result tells the caller whether the new port may be stored.
bool BVWebSocketOutput::changePort(std::uint16_t port, OVError* error) {
    if (port == 0) {
        std::scoped_lock guard(_distributor->lock());
        _distributor->stopDistributor();
        // Turning the output off after a failed launch is a choice, so state() then says off and
        // no longer gives the failure.
        _launchFailure.clear();
        logVerbose("WebSocket server: off");
        return true;
    }
    if (!isServing()) {
        // A failed start leaves _launchFailure as it was: after a failed launch state() still
        // gives that reason, and after off it still says off. The new error goes only to the
        // caller.
        if (!start(port, error)) return false;
        _launchFailure.clear();
        return true;
    }
    // Unlike the start above, a refused move leaves the server serving, so state() goes on showing
    // the old port.
    if (!_distributor->changeServerPortTo(port, error)) return false;
    logVerbose("WebSocket server moved to TCP port " + std::to_string(_distributor->port()));
    return true;
}

// These three calls keep no count of their own; state() asks the distributor for the number of
// receivers.
void BVWebSocketOutput::trackingDataDistributorReceiverDidConnect(OVTrackingDataDistributor*,
                                                                  const OVTrackingDataReceiverRef& receiver) {
    logVerbose("WebSocket client " + peerOf(receiver) + " connected");
}

void BVWebSocketOutput::trackingDataDistributorReceiverDidDisconnect(OVTrackingDataDistributor*,
                                                                     const OVTrackingDataReceiverRef& receiver) {
    logVerbose("WebSocket client " + peerOf(receiver) + " disconnected");
}

void BVWebSocketOutput::trackingDataDistributorReceiverDidDie(OVTrackingDataDistributor*,
                                                              const OVTrackingDataReceiverRef& receiver) {
    logVerbose("WebSocket client " + peerOf(receiver) + " went away");
}
