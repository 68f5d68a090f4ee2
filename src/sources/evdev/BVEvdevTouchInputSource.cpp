#include "src/sources/evdev/BVEvdevTouchInputSource.h"

#include "src/app/BVPreferenceKeys.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SelectInputSource.h"
#include "platform/Thread.h"
#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "src/chain/BVTouchScreenSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <tuple>
#include <sys/eventfd.h>
#include <unistd.h>

// Hears the udev monitor's readiness on the main thread; held weakly by the
// select input source, it holds the touch source weakly in turn.
struct BVEvdevTouchInputSource::MonitorWatch : platform::SelectInputSourceDelegate {
    std::weak_ptr<BVEvdevTouchInputSource> owner;
    void selectInputSource(platform::SelectInputSource*, unsigned) override {
        if (auto source = owner.lock()) source->handleHotplug();
    }
};

BVEvdevTouchInputSourceRef BVEvdevTouchInputSource::create(const BVEvdevOptions& options, OVError* error) {
    BVEvdevTouchInputSourceRef source(new BVEvdevTouchInputSource(options));
    source->start();
    std::scoped_lock guard(source->_lock);
    if (!source->hasDeviceInUse() && source->_lastError) OVSetError(error, *source->_lastError);
    return source;
}

BVTouchSourceRegistration BVEvdevTouchInputSource::registration() {
    BVTouchSourceRegistration registration{"evdev", [](platform::UserDefaults& defaults) {
        BVEvdevOptions options{BVSettings::touchDevice(defaults), [&defaults](const std::string& identity) {
            return BVTouchScreenSettings(defaults).configFor(identity).grab;
        }, BVSettings::touchScreens(defaults) != BVSettings::TouchScreens::first};
        BVEvdevTouchInputSourceRef source = create(options);
        // A change of "GrabTouchScreen" takes or gives back the device at once.
        std::weak_ptr<BVEvdevTouchInputSource> weak = source;
        source->_grabObservation = defaults.observe(PrefKeyGrabTouchScreen, [weak](const std::string&, const platform::DefaultsValue&) {
            platform::runOnMainThread([weak] {
                if (auto alive = weak.lock()) alive->applyGrabSetting();
            });
        });
        return BVTouchInputSourceRef(source);
    }, nullptr};
    registration.descriptionKey = "SourceEvdevDescription";
    // An empty stored name means the first touch screen: not checked at launch.
    BVSettingRule device{PrefKeyTouchDevice, BVSettingRule::text()};
    device.withOption("device", "NAME", "CLIHelpDevice", "CLIFormDevice").checkedAtLaunch = false;
    registration.settings.push_back(std::move(device));
    registration.foundDevice = [](BVTouchInputSource& source, OVError* error) {
        auto* evdev = dynamic_cast<BVEvdevTouchInputSource*>(&source);
        if (evdev == nullptr) return false;
        if (!evdev->deviceNodes().empty()) return true;
        std::optional<OVError> failure = evdev->lastError();
        if (failure) OVSetError(error, *failure);
        return failure.has_value();
    };
    return registration;
}

BVEvdevTouchInputSource::BVEvdevTouchInputSource(BVEvdevOptions options)
    : _options(std::move(options)), _wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

BVEvdevTouchInputSource::~BVEvdevTouchInputSource() {
    invalidate();
    if (_wakeFd >= 0) ::close(_wakeFd);
}

void BVEvdevTouchInputSource::start() {
    if (_options.everyDevice && !_options.device.empty())
        platform::log(platform::LogLevel::Info, "TouchDevice \"" + _options.device +
                                                    "\" is not asked: MultipleTouchScreens reads every touch screen");
    // The monitor first, then the enumeration: nothing plugged in between is missed.
    _discovery = std::make_unique<BVEvdevDiscovery>();
    if (_discovery->monitorFileDescriptor() >= 0) {
        _monitorWatch = std::make_shared<MonitorWatch>();
        _monitorWatch->owner = weak_from_this();
        _monitorSource = platform::SelectInputSource::create(_discovery->monitorFileDescriptor());
        _monitorSource->setDelegate(_monitorWatch);
        _monitorSource->setSelectEventMask(platform::kSelectReadEvent);
        _monitorSource->addToMainLoop();
    }
    takeDevices(_discovery->enumerate());
    _reader = std::make_unique<platform::Thread>([this] { readerLoop(); }, "evdev-reader");
    _reader->start();
}

void BVEvdevTouchInputSource::invalidate() {
    if (_stopping.exchange(true)) return;
    _grabObservation.reset();
    if (_monitorSource) _monitorSource->invalidate();
    _monitorSource.reset();
    wake();
    if (_reader) _reader->join();
    _reader.reset();
    std::scoped_lock guard(_lock);
    _members.clear();
}

void BVEvdevTouchInputSource::wake() {
    const uint64_t one = 1;
    if (_wakeFd >= 0) [[maybe_unused]] auto n = ::write(_wakeFd, &one, sizeof one);
}

// ---- choosing a device (main thread) -------------------------------------------

bool BVEvdevTouchInputSource::matchesOptions(const BVEvdevDeviceInfo& info) const {
    return matchesChoice(_options.device, info);
}

bool BVEvdevTouchInputSource::matchesChoice(const std::string& wanted, const BVEvdevDeviceInfo& info) {
    if (wanted.empty() || wanted == info.node || wanted == info.name) return true;
    unsigned vendor = 0, product = 0;
    char tail = 0;
    if (std::sscanf(wanted.c_str(), "%x:%x%c", &vendor, &product, &tail) == 2)
        return static_cast<int>(vendor) == info.vendor && static_cast<int>(product) == info.product;
    return false;
}

// `first`: the first candidate that is a touch screen and the one asked for,
// while no device is in use. Otherwise every touch screen not in use yet.
void BVEvdevTouchInputSource::takeDevices(const std::vector<BVEvdevCandidate>& candidates) {
    for (const BVEvdevCandidate& candidate : candidates) {
        {
            std::scoped_lock guard(_lock);
            if (!_options.everyDevice && hasDeviceInUse()) return;
            // The monitor may report a device the enumeration found already.
            const bool inUse = std::any_of(_members.begin(), _members.end(), [&](const auto& member) {
                return member->device && member->device->info().node == candidate.node;
            });
            if (inUse) continue;
        }
        OVError error;
        BVEvdevDeviceRef device = BVEvdevDevice::open(candidate.node, candidate.udevSaysTouchScreen, &error);
        if (!device) {
            // A device that went away while it was looked at is no failure to report.
            if (error.code == ENOENT || error.code == ENODEV) continue;
            if (error.code != kBVEvdevNotATouchScreen) {
                std::scoped_lock guard(_lock);
                _lastError = error;
            }
            showRefusal(candidate.node, error.localizedDescription());
            continue;
        }
        if (!_options.everyDevice && !matchesOptions(device->info())) {
            showRefusal(candidate.node, BVLocalizedFormat("EvdevNotChosen", {device->info().name, _options.device}));
            continue;
        }
        adopt(device, candidate);
    }
}

// Main thread: a device looked at and not taken is in the log and, while no
// device is in use, in the device table (its reason as the name, its node).
void BVEvdevTouchInputSource::showRefusal(const std::string& node, const std::string& reason) {
    platform::log(platform::LogLevel::Warning, reason);
    std::scoped_lock announcing(_announceLock);
    {
        std::scoped_lock guard(_lock);
        _refused.emplace_back(node, reason);
        if (_refused.size() > 64) _refused.erase(_refused.begin());  // replugging must not grow it forever
        if (hasDeviceInUse()) return;
    }
    auto dictionary = std::make_shared<BVSenderInfo>();
    (*dictionary)[kTISSenderName] = reason;
    (*dictionary)[kBVSenderDeviceNode] = node;
    (*dictionary)[kBVSenderRefusal] = reason;
    setSenderInfo(dictionary);
}

BVEvdevTouchInputSource::Member* BVEvdevTouchInputSource::memberOf(const BVEvdevDeviceRef& device) const {
    for (const auto& member : _members)
        if (member->device && member->device == device) return member.get();
    return nullptr;
}

bool BVEvdevTouchInputSource::hasDeviceInUse() const {
    return std::any_of(_members.begin(), _members.end(), [](const auto& member) { return member->device != nullptr; });
}

// The lowest number no device holds; a lost device holds its number until its
// last entry is handed out, so no two entries of one frame share a number.
// `first` counts only the device in use: it is always device 1.
unsigned BVEvdevTouchInputSource::freeNumber() const {
    for (unsigned number = 1;; ++number) {
        const bool held = std::any_of(_members.begin(), _members.end(), [&](const auto& member) {
            return member->number == number && (_options.everyDevice || member->device);
        });
        if (!held) return number;
    }
}

void BVEvdevTouchInputSource::adopt(const BVEvdevDeviceRef& device, const BVEvdevCandidate& candidate) {
    auto member = std::make_unique<Member>();
    member->device = device;
    member->assembler = std::make_unique<BVEvdevFrameAssembler>(device->info().geometry);
    member->surface = surfaceFor(device->info(), candidate);
    if (_options.wantsGrab && _options.wantsGrab(member->surface->identity))
        member->grabFailure = device->setGrabbed(true);
    {
        std::scoped_lock guard(_lock);
        member->number = freeNumber();
        member->assembler->setNextLabel(_nextLabel);
        member->assembler->setInitialState(device->slotValues(), device->currentSlot());
        _nextLabel = member->assembler->nextLabel();
        member->info = senderInfoFor(*member);
        _surface = member->surface;
        _lastError.reset();
        const auto place = std::find_if(_members.begin(), _members.end(),
                                        [&](const auto& other) { return other->number > member->number; });
        _members.insert(place, std::move(member));
    }
    announce();
    BVTouchRecorderRef recorder;
    {
        std::scoped_lock guard(_lock);
        recorder = _recorder;
    }
    if (recorder) recordDevice(recorder, device->info());
    wake();
    reportArrived();
}

namespace {

std::string recordingKey(const BVEvdevDeviceInfo& info) { return "evdev:" + info.node; }

// A recording counts a touch screen's contacts in its own axis units (its
// surface): the fractions the source hands over, times the axes' extent.
std::pair<double, double> recordedSurface(const BVEvdevGeometry& geometry) {
    const auto extent = [](const BVEvdevAxisRange& axis) {
        return axis.maximum > axis.minimum ? static_cast<double>(axis.maximum - axis.minimum) : 1.0;
    };
    return {extent(geometry.x), extent(geometry.y)};
}

std::vector<BVRecordedTouch> recordedTouches(const BVEvdevFrame& frame, const BVEvdevGeometry& geometry) {
    const auto [width, height] = recordedSurface(geometry);
    std::vector<BVRecordedTouch> touches;
    touches.reserve(frame.size());
    for (const BVEvdevContact& contact : frame)
        touches.push_back({static_cast<std::uint32_t>(contact.slot), contact.x * width, contact.y * height});
    return touches;
}

} // namespace

bool BVEvdevTouchInputSource::setRecorder(const BVTouchRecorderRef& recorder) {
    std::vector<BVEvdevDeviceRef> devices;
    {
        std::scoped_lock guard(_lock);
        _recorder = recorder;
        for (const auto& member : _members)
            if (member->device) devices.push_back(member->device);
    }
    if (recorder)
        for (const BVEvdevDeviceRef& device : devices) recordDevice(recorder, device->info());
    return true;
}

void BVEvdevTouchInputSource::recordDevice(const BVTouchRecorderRef& recorder, const BVEvdevDeviceInfo& info) {
    BVRecordedDevice recorded;
    recorded.key = recordingKey(info);
    recorded.vendor = static_cast<std::uint32_t>(info.vendor);
    recorded.product = static_cast<std::uint32_t>(info.product);
    if (!info.uniq.empty() && info.uniq.size() < 10 && info.uniq.find_first_not_of("0123456789") == std::string::npos)
        recorded.serial = static_cast<std::uint32_t>(std::stoul(info.uniq));
    recorded.name = info.name;
    std::tie(recorded.surfaceWidth, recorded.surfaceHeight) = recordedSurface(info.geometry);
    recorder->addDevice(recorded);
    BVEvdevFrame frame;
    {
        std::scoped_lock guard(_lock);
        for (const auto& member : _members)
            if (member->device && member->device->info().node == info.node) frame = member->assembler->frame();
    }
    recorder->report(recorded.key, recordedTouches(frame, info.geometry));
}

// Reader thread, after a frame closed.
void BVEvdevTouchInputSource::recordFrame(const BVEvdevDeviceRef& device) {
    BVTouchRecorderRef recorder;
    BVEvdevFrame frame;
    {
        std::scoped_lock guard(_lock);
        const Member* member = memberOf(device);
        if (!_recorder || member == nullptr) return;
        recorder = _recorder;
        frame = member->assembler->frame();
    }
    recorder->report(recordingKey(device->info()), recordedTouches(frame, device->info().geometry));
}

// Any thread: the delegate hears of the device with the lowest number in use
// (null without one); currentDevicesInfo() has them all.
void BVEvdevTouchInputSource::announce() {
    std::scoped_lock announcing(_announceLock);
    BVSenderInfoRef first;
    {
        std::scoped_lock guard(_lock);
        for (const auto& member : _members) {
            if (!member->device) continue;
            first = member->info;
            break;
        }
    }
    setSenderInfo(std::move(first));
}

void BVEvdevTouchInputSource::applyGrabSetting() {
    if (_stopping) return;
    struct InUse {
        BVEvdevDeviceRef device;
        std::string identity;
        int grabFailure;
    };
    std::vector<InUse> devices;
    {
        std::scoped_lock guard(_lock);
        for (const auto& member : _members)
            if (member->device) devices.push_back({member->device, member->surface->identity, member->grabFailure});
    }
    bool changed = false;
    for (const InUse& inUse : devices) {
        const bool wanted = _options.wantsGrab && _options.wantsGrab(inUse.identity);
        if (wanted == inUse.device->isGrabbed() && (wanted || inUse.grabFailure == 0)) continue;
        int failure = inUse.device->setGrabbed(wanted);
        if (!wanted) failure = 0;
        std::scoped_lock guard(_lock);
        if (Member* member = memberOf(inUse.device)) {
            member->grabFailure = failure;
            member->info = senderInfoFor(*member);
            changed = true;
        }
    }
    if (changed) announce();
}

bool BVEvdevTouchInputSource::isGrabbed() const {
    std::scoped_lock guard(_lock);
    return hasDeviceInUse() && std::all_of(_members.begin(), _members.end(), [](const auto& member) {
        return !member->device || member->device->isGrabbed();
    });
}

void BVEvdevTouchInputSource::handleHotplug() {
    if (_stopping) return;
    std::vector<BVEvdevCandidate> added;
    for (const BVEvdevHotplugEvent& event : _discovery->drainMonitor()) {
        if (event.added) {
            added.push_back(event.candidate);
            continue;
        }
        std::scoped_lock guard(_lock);
        for (const auto& member : _members)
            if (member->device && member->device->info().node == event.candidate.node) member->dropRequested = true;
    }
    wake();
    std::sort(added.begin(), added.end(), [](auto& a, auto& b) { return BVEvdevNodeLess(a.node, b.node); });
    takeDevices(added);
}

// Fractions of the device's area; the identity is vendor:product in hex, and
// the serial where the device has one, so replugging keeps a device's settings.
BVTouchSurfaceRef BVEvdevTouchInputSource::surfaceFor(const BVEvdevDeviceInfo& info, const BVEvdevCandidate& candidate) {
    auto surface = std::make_shared<BVTouchSurface>(BVTouchSurface::fractions());
    surface->systemOutputName = candidate.outputName;
    if (!candidate.calibration.empty()) {
        surface->systemCalibration = BVTouchMapping::parseCalibration(candidate.calibration);
        if (!surface->systemCalibration)
            platform::log(platform::LogLevel::Warning, "udev's LIBINPUT_CALIBRATION_MATRIX of " + info.node +
                                                           " does not read (\"" + candidate.calibration + "\"): not used");
    }
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", static_cast<unsigned>(info.vendor) & 0xffff,
                  static_cast<unsigned>(info.product) & 0xffff);
    surface->identity = ids;
    if (!info.uniq.empty()) surface->identity += ":" + info.uniq;
    return surface;
}

BVSenderInfoRef BVEvdevTouchInputSource::senderInfoFor(const Member& member) const {
    const BVEvdevDeviceInfo& info = member.device->info();
    auto dictionary = std::make_shared<BVSenderInfo>();
    if (member.device->isGrabbed()) (*dictionary)[kBVSenderExclusive] = BVLocalized("EvdevExclusiveYes");
    else if (member.grabFailure != 0)
        (*dictionary)[kBVSenderExclusive] = BVLocalizedFormat("EvdevExclusiveRefused", {std::strerror(member.grabFailure)});
    (*dictionary)[kBVSenderDeviceNumber] = std::to_string(member.number);
    (*dictionary)[kBVSenderIdentity] = member.surface->identity;
    (*dictionary)[kTISSenderName] = info.name;
    (*dictionary)[kTISSenderProductID] = std::to_string(info.product);
    (*dictionary)[kBVSenderVendorID] = std::to_string(info.vendor);
    if (!info.uniq.empty()) (*dictionary)[kTISSenderSerialNumber] = info.uniq;
    (*dictionary)[kBVSenderDeviceNode] = info.node;
    (*dictionary)[kBVSenderSlots] = std::to_string(info.slotCount);
    const BVEvdevGeometry& g = info.geometry;
    (*dictionary)[kBVSenderAxisRanges] = BVLocalizedFormat("EvdevAxisRangesFormat",
        {std::to_string(g.x.minimum), std::to_string(g.x.maximum), std::to_string(g.y.minimum), std::to_string(g.y.maximum)});
    return dictionary;
}

// ---- the reader thread ------------------------------------------------------------

void BVEvdevTouchInputSource::readerLoop() {
    std::vector<BVEvdevDeviceRef> devices;
    std::vector<pollfd> fds;
    while (!_stopping) {
        devices.clear();
        BVEvdevDeviceRef dropped;
        {
            std::scoped_lock guard(_lock);
            for (const auto& member : _members) {
                if (!member->device) continue;
                if (member->dropRequested) dropped = member->device;
                devices.push_back(member->device);
            }
        }
        if (dropped) {
            lose(dropped);
            continue;
        }
        fds.assign(1, pollfd{_wakeFd, POLLIN, 0});
        for (const BVEvdevDeviceRef& device : devices) fds.push_back({device->fileDescriptor(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            platform::logf("evdev reader: poll failed, errno %d\n", errno);
            return;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] auto n = ::read(_wakeFd, &count, sizeof count);
        }
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (fds[i + 1].revents & (POLLIN | POLLERR | POLLHUP)) drain(devices[i]);
    }
}

// Reads until the device has nothing more (-EAGAIN); the kernel keeps only a
// few packets, so a reader that waits loses touches.
void BVEvdevTouchInputSource::drain(const BVEvdevDeviceRef& device) {
    input_event event{};
    for (;;) {
        const BVEvdevDevice::ReadResult result = device->next(event);
        if (result == BVEvdevDevice::ReadResult::Again) return;
        if (result != BVEvdevDevice::ReadResult::Event) {
            if (result == BVEvdevDevice::ReadResult::Failed) platform::logf("evdev: reading %s failed\n", device->info().node.c_str());
            lose(device);
            return;
        }
        bool framed = false;
        {
            std::scoped_lock guard(_lock);
            Member* member = memberOf(device);
            if (member == nullptr) return;
            // One counter for every device: labels stay unique across them.
            member->assembler->setNextLabel(_nextLabel);
            framed = member->assembler->feed(event);
            _nextLabel = member->assembler->nextLabel();
        }
        if (framed) {
            recordFrame(device);
            reportArrived();
        }
    }
}

// Reader thread: the device is gone. Its touches end in one frame, the
// delegate hears of the devices left, and the main thread looks for a touch
// screen again (`first`: another one may be there; a device lost to a read
// failure may open again).
void BVEvdevTouchInputSource::lose(const BVEvdevDeviceRef& device) {
    BVTouchRecorderRef recorder;
    {
        std::scoped_lock guard(_lock);
        Member* member = memberOf(device);
        if (member == nullptr) return;
        member->assembler->endAll();
        member->device.reset();
        member->dropRequested = false;
        // `first` hands a lost device's touches out only while some were
        // never handed out; the other modes give its entry once more.
        if (!_options.everyDevice && !member->assembler->hasUntakenEndedTouches())
            _members.erase(std::find_if(_members.begin(), _members.end(), [&](const auto& m) { return m.get() == member; }));
        recorder = _recorder;
    }
    if (recorder) recorder->removeDevice(recordingKey(device->info()));
    announce();
    reportArrived();
    std::weak_ptr<BVEvdevTouchInputSource> weak = weak_from_this();
    platform::runOnMainThread([weak] {
        auto source = weak.lock();
        if (source && !source->_stopping && source->_discovery) source->takeDevices(source->_discovery->enumerate());
    });
}

// ---- the polling thread -----------------------------------------------------------

bool BVEvdevTouchInputSource::isReceivingTouchData() {
    std::scoped_lock guard(_lock);
    return std::any_of(_members.begin(), _members.end(), [&](const auto& member) {
        return member->device || _options.everyDevice || member->assembler->hasUntakenEndedTouches();
    });
}

// Fractions of the device's area, y down: the mapping stage places them.
void BVEvdevTouchInputSource::fillBlobs(const BVEvdevFrame& frame, OVBlobArray& blobs) {
    blobs.clear();
    blobs.reserve(frame.size());
    for (const BVEvdevContact& touch : frame) {
        // Every part of a pooled blob is its own fresh object: written in place.
        OVBlobRef blob = OVBlob::blobInPool(blobPool());
        blob->center()->setX(static_cast<float>(touch.x));
        blob->center()->setY(static_cast<float>(touch.y));
        if (touch.width > 0 || touch.height > 0) {
            const OVBlobBox& box = *blob->boundingBox();
            box.origin()->setX(static_cast<float>(touch.x - touch.width / 2));
            box.origin()->setY(static_cast<float>(touch.y - touch.height / 2));
            box.size()->setWidth(static_cast<float>(touch.width));
            box.size()->setHeight(static_cast<float>(touch.height));
        }
        blob->label()->setIntLabel(touch.label);
        blobs.push_back(std::move(blob));
    }
}

OVBlobArray BVEvdevTouchInputSource::currentLabelizedTouches() {
    BVEvdevFrame touches;
    bool endedHandedOut = false;
    {
        std::scoped_lock guard(_lock);
        for (const auto& member : _members) {
            endedHandedOut = endedHandedOut || member->assembler->hasUntakenEndedTouches();
            BVEvdevFrame latest = member->assembler->takeTouchesSinceLastTake();
            touches.insert(touches.end(), latest.begin(), latest.end());
        }
        // A lost device's touches are out now: missing from the next call on.
        _members.erase(std::remove_if(_members.begin(), _members.end(), [](const auto& member) { return !member->device; }),
                       _members.end());
        _takenSurface = _surface;
    }
    OVBlobArray blobs;
    fillBlobs(touches, blobs);
    // Touches that have already ended go out alive once; a loop paced by
    // reports needs one more cycle to end them, and no report may come.
    if (endedHandedOut) reportArrived();
    return blobs;
}

void BVEvdevTouchInputSource::readDeviceTouches(BVDeviceTouchesList& devices) {
    if (!_options.everyDevice) {
        BVTouchInputSource::readDeviceTouches(devices);
        return;
    }
    bool again = false;
    {
        std::scoped_lock guard(_lock);
        devices.resize(_members.size());
        _polledFrames.resize(_members.size());
        std::size_t entry = 0;
        for (auto it = _members.begin(); it != _members.end(); ++entry) {
            Member& member = **it;
            devices[entry].device = member.number;
            devices[entry].surface = member.surface;
            again = again || member.assembler->hasUntakenEndedTouches();
            _polledFrames[entry] = member.assembler->takeTouchesSinceLastTake();
            // A lost device: the entry without touches is its last.
            if (!member.device && _polledFrames[entry].empty()) it = _members.erase(it);
            else ++it;
        }
    }
    for (std::size_t entry = 0; entry < devices.size(); ++entry) fillBlobs(_polledFrames[entry], devices[entry].touches);
    // Touches that have already ended go out alive once; the cycle that ends
    // them may have no report of its own.
    if (again) reportArrived();
}

std::vector<BVSenderInfoRef> BVEvdevTouchInputSource::currentDevicesInfo() const {
    std::vector<BVSenderInfoRef> infos;
    {
        std::scoped_lock guard(_lock);
        for (const auto& member : _members)
            if (member->device) infos.push_back(member->info);
    }
    return infos.empty() ? BVTouchInputSource::currentDevicesInfo() : infos;
}

BVTouchSurfaceRef BVEvdevTouchInputSource::touchSurface() const {
    std::scoped_lock guard(_lock);
    return _takenSurface;
}

// ---- state ---------------------------------------------------------------------

std::string BVEvdevTouchInputSource::deviceNode() const {
    std::vector<std::string> nodes = deviceNodes();
    return nodes.empty() ? std::string() : nodes.front();
}

std::vector<std::string> BVEvdevTouchInputSource::deviceNodes() const {
    std::scoped_lock guard(_lock);
    std::vector<std::string> nodes;
    for (const auto& member : _members)
        if (member->device) nodes.push_back(member->device->info().node);
    return nodes;
}

std::optional<OVError> BVEvdevTouchInputSource::lastError() const {
    std::scoped_lock guard(_lock);
    return _lastError;
}

std::vector<std::pair<std::string, std::string>> BVEvdevTouchInputSource::refusedDevices() const {
    std::scoped_lock guard(_lock);
    return _refused;
}
