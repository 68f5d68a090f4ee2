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
    if (!source->_device && source->_lastError) OVSetError(error, *source->_lastError);
    return source;
}

BVTouchSourceRegistration BVEvdevTouchInputSource::registration() {
    BVTouchSourceRegistration registration{"evdev", [](platform::UserDefaults& defaults) {
        BVEvdevOptions options{BVSettings::touchDevice(defaults), [&defaults](const std::string& identity) {
            return BVTouchScreenSettings(defaults).configFor(identity).grab;
        }};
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
        if (!evdev->deviceNode().empty()) return true;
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
    takeFirstDevice(_discovery->enumerate());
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
    _device.reset();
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

void BVEvdevTouchInputSource::takeFirstDevice(const std::vector<BVEvdevCandidate>& candidates) {
    for (const BVEvdevCandidate& candidate : candidates) {
        {
            std::scoped_lock guard(_lock);
            if (_device) return;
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
        if (!matchesOptions(device->info())) {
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
    {
        std::scoped_lock guard(_lock);
        _refused.emplace_back(node, reason);
        if (_refused.size() > 64) _refused.erase(_refused.begin());  // replugging must not grow it forever
        if (_device) return;
    }
    auto dictionary = std::make_shared<BVSenderInfo>();
    (*dictionary)[kTISSenderName] = reason;
    (*dictionary)[kBVSenderDeviceNode] = node;
    (*dictionary)[kBVSenderRefusal] = reason;
    setSenderInfo(dictionary);
}

void BVEvdevTouchInputSource::adopt(const BVEvdevDeviceRef& device, const BVEvdevCandidate& candidate) {
    auto assembler = std::make_unique<BVEvdevFrameAssembler>(device->info().geometry);
    BVTouchSurfaceRef surface = surfaceFor(device->info(), candidate);
    _grabFailure = 0;
    if (_options.wantsGrab && _options.wantsGrab(surface->identity)) _grabFailure = device->setGrabbed(true);
    {
        std::scoped_lock guard(_lock);
        if (_assembler) {
            BVEvdevFrame ended = _assembler->takeTouchesSinceLastTake();
            _carried.insert(_carried.end(), ended.begin(), ended.end());
            _nextLabel = _assembler->nextLabel();
        }
        assembler->setNextLabel(_nextLabel);
        assembler->setInitialState(device->slotValues(), device->currentSlot());
        _assembler = std::move(assembler);
        _device = device;
        _surface = std::move(surface);
        _dropRequested = false;
        _lastError.reset();
    }
    announce(device);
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
    BVEvdevDeviceRef device;
    {
        std::scoped_lock guard(_lock);
        _recorder = recorder;
        device = _device;
    }
    if (recorder && device) recordDevice(recorder, device->info());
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
        if (_assembler && _device && _device->info().node == info.node) frame = _assembler->frame();
    }
    recorder->report(recorded.key, recordedTouches(frame, info.geometry));
}

// Reader thread, after a frame closed.
void BVEvdevTouchInputSource::recordFrame(const BVEvdevDeviceRef& device) {
    BVTouchRecorderRef recorder;
    BVEvdevFrame frame;
    {
        std::scoped_lock guard(_lock);
        if (!_recorder || _device != device) return;
        recorder = _recorder;
        frame = _assembler->frame();
    }
    recorder->report(recordingKey(device->info()), recordedTouches(frame, device->info().geometry));
}

// Main thread: the device table hears what the device is and whether it is
// the bridge's alone.
void BVEvdevTouchInputSource::announce(const BVEvdevDeviceRef& device) { setSenderInfo(senderInfoFor(*device)); }

void BVEvdevTouchInputSource::applyGrabSetting() {
    BVEvdevDeviceRef device;
    BVTouchSurfaceRef surface;
    {
        std::scoped_lock guard(_lock);
        device = _device;
        surface = _surface;
    }
    if (!device || !surface || _stopping) return;
    const bool wanted = _options.wantsGrab && _options.wantsGrab(surface->identity);
    if (wanted == device->isGrabbed() && (wanted || _grabFailure == 0)) return;
    _grabFailure = device->setGrabbed(wanted);
    if (!wanted) _grabFailure = 0;
    announce(device);
}

bool BVEvdevTouchInputSource::isGrabbed() const {
    std::scoped_lock guard(_lock);
    return _device && _device->isGrabbed();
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
        if (_device && _device->info().node == event.candidate.node) _dropRequested = true;
    }
    wake();
    std::sort(added.begin(), added.end(), [](auto& a, auto& b) { return BVEvdevNodeLess(a.node, b.node); });
    takeFirstDevice(added);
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

BVSenderInfoRef BVEvdevTouchInputSource::senderInfoFor(const BVEvdevDevice& device) const {
    const BVEvdevDeviceInfo& info = device.info();
    auto dictionary = std::make_shared<BVSenderInfo>();
    if (device.isGrabbed()) (*dictionary)[kBVSenderExclusive] = BVLocalized("EvdevExclusiveYes");
    else if (_grabFailure != 0)
        (*dictionary)[kBVSenderExclusive] = BVLocalizedFormat("EvdevExclusiveRefused", {std::strerror(_grabFailure)});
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
    while (!_stopping) {
        BVEvdevDeviceRef device;
        bool drop = false;
        {
            std::scoped_lock guard(_lock);
            device = _device;
            drop = _dropRequested;
        }
        if (device && drop) {
            lose(device);
            continue;
        }
        pollfd fds[2] = {{_wakeFd, POLLIN, 0}, {device ? device->fileDescriptor() : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            platform::logf("evdev reader: poll failed, errno %d\n", errno);
            return;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] auto n = ::read(_wakeFd, &count, sizeof count);
        }
        if (device && (fds[1].revents & (POLLIN | POLLERR | POLLHUP))) drain(device);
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
            if (_device != device) return;
            framed = _assembler->feed(event);
        }
        if (framed) {
            recordFrame(device);
            reportArrived();
        }
    }
}

// Reader thread: the device is gone. Its touches end in one frame, "no device"
// is announced, and the main thread looks for another touch screen.
void BVEvdevTouchInputSource::lose(const BVEvdevDeviceRef& device) {
    BVTouchRecorderRef recorder;
    {
        std::scoped_lock guard(_lock);
        if (_device != device) return;
        _assembler->endAll();
        _device.reset();
        _dropRequested = false;
        recorder = _recorder;
    }
    if (recorder) recorder->removeDevice(recordingKey(device->info()));
    setSenderInfo(nullptr);
    reportArrived();
    std::weak_ptr<BVEvdevTouchInputSource> weak = weak_from_this();
    platform::runOnMainThread([weak] {
        auto source = weak.lock();
        if (source && !source->_stopping && source->_discovery) source->takeFirstDevice(source->_discovery->enumerate());
    });
}

// ---- the polling thread -----------------------------------------------------------

bool BVEvdevTouchInputSource::isReceivingTouchData() {
    std::scoped_lock guard(_lock);
    return _device || !_carried.empty() || (_assembler && _assembler->hasUntakenEndedTouches());
}

OVBlobArray BVEvdevTouchInputSource::currentLabelizedTouches() {
    BVEvdevFrame touches;
    bool endedHandedOut = false;
    {
        std::scoped_lock guard(_lock);
        endedHandedOut = !_carried.empty() || (_assembler && _assembler->hasUntakenEndedTouches());
        touches = std::move(_carried);
        _carried.clear();
        _takenSurface = _surface;
        if (_assembler) {
            BVEvdevFrame latest = _assembler->takeTouchesSinceLastTake();
            touches.insert(touches.end(), latest.begin(), latest.end());
        }
    }
    OVBlobArray blobs;
    blobs.reserve(touches.size());
    // Fractions of the device's area, y down: the mapping stage places them.
    for (const BVEvdevContact& touch : touches) {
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
    // Touches that have already ended go out alive once; a loop paced by
    // reports needs one more cycle to end them, and no report may come.
    if (endedHandedOut) reportArrived();
    return blobs;
}

BVTouchSurfaceRef BVEvdevTouchInputSource::touchSurface() const {
    std::scoped_lock guard(_lock);
    return _takenSurface;
}

// ---- state ---------------------------------------------------------------------

std::string BVEvdevTouchInputSource::deviceNode() const {
    std::scoped_lock guard(_lock);
    return _device ? _device->info().node : std::string();
}

std::optional<OVError> BVEvdevTouchInputSource::lastError() const {
    std::scoped_lock guard(_lock);
    return _lastError;
}

std::vector<std::pair<std::string, std::string>> BVEvdevTouchInputSource::refusedDevices() const {
    std::scoped_lock guard(_lock);
    return _refused;
}
