#pragma once
// Reading the bridge's settings defensively. The store may hold anything (a
// hand-edited file, an older version): a value that is not a number, not
// finite, or outside the range the Preferences window offers is not used;
// the registered fallback answers instead (or, should the fallback be bad as
// well, the built-in one). The store itself is never rewritten here.
//
// Sane ranges: "PixelsForMotion" 0-100 pixels, "FramesPerSecond" 0.1-1000
// (the window offers 1-1000), ports 1-65535. Any thread (the store is
// thread-safe).

#include "framework/tuio/OVTUIOTargetAddress.h"
#include "platform/UserDefaults.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class BVSettings {
public:
    static constexpr double kMinPixelsForMotion = 0.0;
    static constexpr double kMaxPixelsForMotion = 100.0;
    static constexpr double kMinFramesPerSecond = 0.1;
    static constexpr double kMaxFramesPerSecond = 1000.0;

    static constexpr float kBuiltInPixelsForMotion = 3.0f;
    static constexpr double kBuiltInFramesPerSecond = 60.0;
    static constexpr std::uint16_t kBuiltInFlashXMLServerPort = 3000;
    static constexpr std::uint16_t kBuiltInWebSocketServerPort = 3343;
    static constexpr double kMinKeepAliveInterval = 0.0;  // 0: off
    static constexpr double kMaxKeepAliveInterval = 60.0;
    static constexpr double kBuiltInKeepAliveInterval = 1.0;

    enum class FramePacing { reports, fixed };
    // "MultipleTouchScreens": one touch screen, or every one at once in one
    // stream of desktop fractions, or every one a TUIO source of its own.
    enum class TouchScreens { first, desktop, sources };
    enum class OSCTimeTags { frame, immediate };

    // The value as a number inside [minimum, maximum], or no value.
    static std::optional<double> numberInRange(const platform::DefaultsValue& value, double minimum, double maximum);

    static float pixelsForMotion(const platform::DefaultsValue& value, const platform::UserDefaults& defaults);
    static float pixelsForMotion(const platform::UserDefaults& defaults);
    // The polling rate to start with: the stored one, else the fallback, else 60.
    static double framesPerSecond(const platform::UserDefaults& defaults);
    // A rate a change of the setting may set (0.1-1000 per second, not a
    // bool), or no value: the change is then ignored.
    static std::optional<double> usableFramesPerSecond(const platform::DefaultsValue& value);
    // The Flash XML server's port: 1-65535, or 0 when the output is off.
    static std::uint16_t flashXMLServerPort(const platform::UserDefaults& defaults);

    // The WebSocket server's port: 1-65535, or 0 when the output is off.
    static std::uint16_t webSocketServerPort(const platform::UserDefaults& defaults);
    // "WebSocketAllowedOrigins": its entries, split at commas and blanks.
    static std::vector<std::string> webSocketAllowedOrigins(const platform::UserDefaults& defaults);
    // "TUIOTCPServerPort": 0 (off) unless a port is stored.
    static std::uint16_t tuioTCPServerPort(const platform::UserDefaults& defaults);
    // Seconds between keep-alive bundles while idle, 0-60; 0 turns them off.
    static double keepAliveInterval(const platform::UserDefaults& defaults);
    // The word settings: the stored word when it is one of the choices, else
    // the fallback's, else the first choice. The words are "reports"/"fixed"
    // and "frame"/"immediate".
    static FramePacing framePacing(const platform::UserDefaults& defaults);
    static OSCTimeTags oscTimeTags(const platform::UserDefaults& defaults);
    static TouchScreens touchScreens(const platform::UserDefaults& defaults);
    static const std::vector<std::string>& touchScreensWords();  // "first", "desktop", "sources"
    // "TouchSource": one of `words` ("auto" and the registered sources' names).
    static std::string touchSource(const platform::UserDefaults& defaults, const std::vector<std::string>& words);
    static std::string touchDevice(const platform::UserDefaults& defaults);
    // "TUIOSourceName" when it is a usable source string, else empty (the
    // application's own name goes out then).
    static std::string tuioSourceName(const platform::UserDefaults& defaults);
    // A source string every output can carry as it is: 1-100 characters of
    // printable ASCII without the XML specials < > & " (the Flash XML text
    // holds it in an attribute).
    static bool isUsableSourceName(const std::string& name);

    static bool isPort(std::int64_t value) { return value >= 1 && value <= 65535; }

    // One OSC target as stored: host, the port as written (it may be no port
    // at all), transport and profile. An entry in URL form whose scheme or
    // profile is unknown is kept whole as the host, with port 0.
    using OSCTarget = OVTUIOTargetAddress;
    // "OSCTargets" ("host:port, osc.udp://host:port/2Dcur", as the command
    // line's --osc gives it too); while it was never set, the one target of
    // "OSCTargetHost" and "OSCTargetPort", which older settings files hold.
    static std::vector<OSCTarget> oscTargets(const platform::UserDefaults& defaults);
    static std::string oscTargetsText(const std::vector<OSCTarget>& targets);
    // Stores the list and the first target under the two older keys as well,
    // so that an older build reading the same file still finds its target.
    // Answers whether everything reached the file.
    static bool setOSCTargets(platform::UserDefaults& defaults, const std::vector<OSCTarget>& targets);

    // A port as the user typed it (text of an integer field, Cocoa "intValue"
    // style: leading blanks, an optional sign and digits; anything else is 0;
    // saturates instead of overflowing).
    static std::int64_t integerFromFieldText(const std::string& text);
    // Whether `host` can possibly name an IPv4 host: 1-253 characters of
    // letters, digits, '.', '-' and '_'. Anything else (blanks, non-ASCII
    // text, absurd lengths) is refused without asking the resolver.
    static bool isPlausibleHostName(const std::string& host);

    // "OSCMaxBundleSize": the largest bundle a UDP target is sent, in bytes;
    // 0 (the fallback) lets each target's destination decide (4,096 on this
    // machine, 1,472 for other hosts). Else 548 (what every IPv4 path carries
    // whole) up to 65,507 (the largest UDP payload).
    static constexpr std::int64_t kMinOSCMaxBundleSize = 548;
    static constexpr std::int64_t kMaxOSCMaxBundleSize = 65507;
    static std::size_t oscMaxBundleSize(const platform::UserDefaults& defaults);
    static bool isOSCMaxBundleSize(double value);
    // "OSCMulticastTTL": routers a multicast datagram may cross, 0-255; 1 (the
    // fallback) keeps it on the local network.
    static constexpr int kBuiltInOSCMulticastTTL = 1;
    static int oscMulticastTTL(const platform::UserDefaults& defaults);

private:
    // The index of the stored (else the registered) word of `key` in `words`; 0 when neither is one.
    static std::size_t choiceIndex(const platform::UserDefaults& defaults, const std::string& key,
                                   const std::vector<std::string>& words);
    // A whole port of `key` from `minimum` to 65535, else the fallback's, else `builtIn`.
    static std::uint16_t portOrFallback(const platform::UserDefaults& defaults, const std::string& key,
                                        double minimum, std::uint16_t builtIn);
    static double numberOrFallback(const platform::UserDefaults& defaults, const std::string& key,
                                   const std::optional<platform::DefaultsValue>& value, double minimum,
                                   double maximum, double builtIn);
};
