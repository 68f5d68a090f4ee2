#pragma once
// The base of one client of an output (one UDP target, one Flash client).
//
// receiverID and infoDictionary are set by the subclass's constructor and not
// changed afterwards, so any thread may read them. active, connected and the
// owner link may change on any thread (they are synchronised).

#include "platform/Image.h"

#include <any>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

class OVTrackingDataDistributor;
class OVTrackingDataReceiver;
using OVTrackingDataReceiverRef = std::shared_ptr<OVTrackingDataReceiver>;

// Keys of a receiver's info dictionary.
inline const std::string kOrvaneTrackingReceiverInfoName = "OrvaneTrackingReceiverInfoName";
inline const std::string kOrvaneTrackingReceiverInfoHumanReadableName = "OrvaneTrackingReceiverInfoHumanReadableName";
inline const std::string kOrvaneTrackingReceiverInfoVersion = "OrvaneTrackingReceiverInfoVersion";
inline const std::string kOrvaneTrackingReceiverInfoIcon = "OrvaneTrackingReceiverInfoIcon";

// Values are strings, except the icon, which is an image (may be null).
using OVReceiverInfoValue = std::variant<std::string, platform::ImageRef>;
using OVReceiverInfo = std::map<std::string, OVReceiverInfoValue>;

class OVTrackingDataReceiver : public std::enable_shared_from_this<OVTrackingDataReceiver> {
public:
    OVTrackingDataReceiver() = default;
    virtual ~OVTrackingDataReceiver() = default;
    OVTrackingDataReceiver(const OVTrackingDataReceiver&) = delete;
    OVTrackingDataReceiver& operator=(const OVTrackingDataReceiver&) = delete;

    const std::string& receiverID() const { return _receiverID; }
    const OVReceiverInfo& infoDictionary() const { return _infoDictionary; }
    bool isActive() const { return _active; }
    bool isConnected() const { return _connected; }

    // The distributor that holds this receiver; not owned (null once it is gone).
    std::shared_ptr<OVTrackingDataDistributor> owningDistributor() const;
    void setOwningDistributor(const std::weak_ptr<OVTrackingDataDistributor>& distributor);

    // Ends the receiver's connection and has it removed from its distributor.
    virtual void receiverShouldQuit() = 0;
    // Sends data already encoded by the distributor. Each subclass accepts
    // one kind of object (an OSC packet, a string) and ignores others. (The
    // OSC output sends its frames to each target's endpoint itself.)
    virtual void consumeTrackingData(const std::any& data) = 0;

    // A copy of a receiver is the receiver itself, with one more owner.
    OVTrackingDataReceiverRef copy() { return shared_from_this(); }

protected:
    void setReceiverID(std::string receiverID) { _receiverID = std::move(receiverID); }
    void setInfoDictionary(OVReceiverInfo info) { _infoDictionary = std::move(info); }
    void setActive(bool active) { _active = active; }
    void setConnected(bool connected) { _connected = connected; }

private:
    std::atomic<bool> _active{true};
    std::atomic<bool> _connected{false};
    std::string _receiverID;
    mutable std::mutex _ownerMutex;  // guards _owningDistributor
    std::weak_ptr<OVTrackingDataDistributor> _owningDistributor;
    OVReceiverInfo _infoDictionary;
};
