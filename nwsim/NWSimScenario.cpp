/*
 * Turns scenario text into starting devices, an optional display size and a list of timed events,
 * or into one error message. parseFile reads the bytes and hands them to parse, which cuts them
 * into lines; parseLine splits a line into tokens and chooses a parser by its first word. The
 * helpers report bad input through fail, whose exception unwinds to the loop in parse and ends the
 * parse there. The map of declared device ids lives across lines, so a line's place in the text
 * matters even though the events are put in time order at the end.
 */
#include "nwsim/NWSimScenario.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>

namespace {

// Reasons are thrown as strings inside the parser only and turned into the
// line-numbered error at its edge; nothing escapes the library.
struct LineError {
    std::string reason;
};

[[noreturn]] void fail(const std::string& reason) { throw LineError{reason}; }

// Times beyond a day are surely mistakes (and would overflow the clock's
// wait); a loop shorter than a millisecond would replay its events without
// end and pile up reports.
constexpr double kMaxSeconds = 86400.0;
constexpr double kMinLoopSeconds = 0.001;

// The file's bytes never reach a log as they stand: control characters
// (which a terminal would act on) are written as \xNN.
std::string escaped(const std::string& text) {
    std::string out;
    // The byte is taken as unsigned so that values from 0x80 up, as in UTF-8 text, count as
    // printable and are kept. As a negative signed char they would fall below 0x20 and be escaped.
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7f) {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        }
    }
    return out;
}

// strtod stops at the first character it cannot use, so "12px" would pass as 12 if the end were
// not compared with the token's end. It also accepts "inf" and "nan", which isfinite refuses.
// errno is cleared first because strtod sets it on a range error but does not reset it on success.
double parseNumber(const std::string& token, const char* what) {
    if (token.empty()) fail(std::string("missing ") + what);
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(token.c_str(), &end);
    if (end != token.c_str() + token.size() || errno == ERANGE || !std::isfinite(value))
        fail(std::string("bad ") + what + " \"" + token + "\"");
    return value;
}

// The digits are checked before the conversion because strtoull would accept leading blanks and a
// sign, and would turn "-1" into a huge number. The default maximum leaves out 0xFFFFFFFF, which
// NWSimulator::deviceID answers for an index past the last device, so no scenario device can have
// that id.
uint32_t parseUnsigned(const std::string& token, const char* what, uint64_t maximum = 0xFFFFFFFEu) {
    if (token.empty() || token.find_first_not_of("0123456789") != std::string::npos)
        fail(std::string("bad ") + what + " \"" + token + "\"");
    errno = 0;
    unsigned long long value = std::strtoull(token.c_str(), nullptr, 10);
    if (errno == ERANGE || value > maximum) fail(std::string(what) + " \"" + token + "\" out of range");
    return static_cast<uint32_t>(value);
}

// Holds copies of one line's tokens and gives them out from left to right; a parser takes what it
// needs and expectEnd then refuses leftovers.
class LineParser {
public:
    // Tokens are separated by blanks (the C locale's white space); '#' starts
    // a comment. Split by hand: a recording has hundreds of thousands of lines.
    explicit LineParser(std::string_view line) {
        // Without a '#' the search answers npos and substr keeps the whole line. A '#' inside a
        // token cuts it too, so a device name has to spell it %23.
        line = line.substr(0, line.find('#'));
        constexpr std::string_view kBlanks = " \t\n\v\f\r";
        for (std::size_t start = line.find_first_not_of(kBlanks); start != std::string_view::npos;) {
            // The last token of a line may have no blank after it; the search then answers npos,
            // and min turns that into the line's length.
            const std::size_t end = std::min(line.find_first_of(kBlanks, start), line.size());
            _tokens.emplace_back(line.substr(start, end - start));
            start = line.find_first_not_of(kBlanks, end);
        }
    }
    bool empty() const { return _tokens.empty(); }
    bool atEnd() const { return _next >= _tokens.size(); }
    std::string next(const char* what) {
        if (atEnd()) fail(std::string("missing ") + what);
        return _tokens[_next++];
    }
    void expectEnd() {
        if (!atEnd()) fail("unexpected \"" + _tokens[_next] + "\"");
    }

private:
    std::vector<std::string> _tokens;
    size_t _next = 0;
};

// What a device line with nothing but an id gets; parseDevice overwrites the values its attributes
// name.
NWSimDeviceSetup defaultSetup(uint32_t id) {
    NWSimDeviceSetup setup;
    setup.id = id;
    setup.info = NWDeviceInfo{id, 1, 2, 0, 1, 0x1926};
    return setup;
}

// "%XX" is the byte of two hex digits; every other byte stands for itself.
std::string unescapeName(const std::string& text) {
    std::string name;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            name += text[i];
            continue;
        }
        // Near the end of the text substr gives fewer than two characters, which the size check
        // refuses. "Left%20Wall" becomes "Left Wall": the escape is how a name gets a blank, since
        // blanks separate tokens.
        const std::string hex = text.substr(i + 1, 2);
        if (hex.size() != 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            fail("bad name \"" + text + "\" (%XX)");
        name += static_cast<char>(std::strtoul(hex.c_str(), nullptr, 16));
        i += 2;
    }
    return name;
}

// "<w>x<h>", both positive.
std::pair<float, float> parseSurface(const std::string& value) {
    const auto cross = value.find('x');
    if (cross == std::string::npos) fail("bad surface \"" + value + "\" (<width>x<height>)");
    const double width = parseNumber(value.substr(0, cross), "surface width");
    const double height = parseNumber(value.substr(cross + 1), "surface height");
    // Up to this limit whole pixels stay exact in a float, which holds integers exactly up to
    // 16777216.
    if (width <= 0 || height <= 0 || width > 1e7 || height > 1e7) fail("surface size must be positive");
    return {static_cast<float>(width), static_cast<float>(height)};
}

// "<id> [serial=<n>] [model=<n>] [product=<n>] [vendor=<n>] [firmware=<major>.<minor>] [rate=<hz>]
//  [reports=recorded] [surface=<w>x<h>] [name=<text>]"
NWSimDeviceSetup parseDevice(LineParser& line) {
    // The id comes first and the attributes follow in any order; a repeated one replaces the
    // earlier value. The loop reads to the end of the line, so callers need no expectEnd.
    NWSimDeviceSetup setup = defaultSetup(parseUnsigned(line.next("device id"), "device id"));
    while (!line.atEnd()) {
        std::string attribute = line.next("attribute");
        // The first '=' splits the attribute, so a value may contain more of them: "name=a=b"
        // names the device "a=b".
        auto equals = attribute.find('=');
        if (equals == std::string::npos) fail("bad attribute \"" + attribute + "\"");
        std::string key = attribute.substr(0, equals), value = attribute.substr(equals + 1);
        if (key == "serial") setup.info.serialNumber = parseUnsigned(value, "serial", 0xFFFFFFFFu);
        else if (key == "model") setup.info.modelNumber = parseUnsigned(value, "model", 0xFFFFFFFFu);
        else if (key == "product") setup.info.productID = parseUnsigned(value, "product", 0xFFFFFFFFu);
        else if (key == "vendor") setup.info.vendorID = parseUnsigned(value, "vendor", 0xFFFFFFFFu);
        else if (key == "firmware") {
            // "2.0" gives major 2 and minor 0, while "2.1.3" fails because the minor part "1.3" is
            // not all digits. The major number decides whether NWSimulator::setReportMode accepts
            // slopes mode.
            auto dot = value.find('.');
            if (dot == std::string::npos) fail("bad firmware \"" + value + "\" (major.minor)");
            setup.info.firmwareVersionMajor = parseUnsigned(value.substr(0, dot), "firmware major", 0xFFFFFFFFu);
            setup.info.firmwareVersionMinor = parseUnsigned(value.substr(dot + 1), "firmware minor", 0xFFFFFFFFu);
        } else if (key == "rate") {
            setup.rate = parseNumber(value, "rate");
            // The player divides by the rate to get a tick's time, so zero must not get through.
            if (setup.rate <= 0 || setup.rate > 10000) fail("rate must be above 0 and at most 10000");
        } else if (key == "reports") {
            if (value != "recorded") fail("bad reports \"" + value + "\" (recorded)");
            setup.recordedReports = true;
        } else if (key == "surface") {
            setup.surface = parseSurface(value);
        } else if (key == "name") {
            setup.name = unescapeName(value);
        } else fail("unknown attribute \"" + key + "\"");
    }
    return setup;
}

float parseCoordinate(LineParser& line, const char* what) {
    double value = parseNumber(line.next(what), what);
    if (std::fabs(value) > 1e7) fail(std::string(what) + " out of range");
    return static_cast<float>(value);
}

// A slot is both a bit of the 32-bit touch mask and an index into arrays of 32 points, hence the
// maximum of 31.
uint32_t parseSlot(LineParser& line) { return parseUnsigned(line.next("slot"), "slot", 31); }

// Reads what follows "at". For "at 1.5 move 7 0 300 400 over 0.5" it yields a Move of device 7,
// slot 0, to (300, 400), which glides from 1.5 to 2.0 s. Loop and plug return early: a loop has no
// device, and a plug reads its id with the attributes.
NWSimScenarioEvent parseTimed(LineParser& line) {
    NWSimScenarioEvent event;
    event.time = parseNumber(line.next("time"), "time");
    if (event.time < 0) fail("time must not be negative");
    if (event.time > kMaxSeconds) fail("time beyond a day (86400 s)");
    std::string verb = line.next("event");
    using Kind = NWSimScenarioEvent::Kind;
    if (verb == "loop") {
        if (event.time < kMinLoopSeconds) fail("a loop must last at least 1 ms");
        event.kind = Kind::Loop;
        line.expectEnd();
        return event;
    }
    if (verb == "plug") {
        event.kind = Kind::Plug;
        event.setup = parseDevice(line);
        event.device = event.setup.id;
        return event;
    }
    event.device = parseUnsigned(line.next("device id"), "device id");
    if (verb == "unplug") {
        event.kind = Kind::Unplug;
    } else if (verb == "down" || verb == "move") {
        event.kind = verb == "down" ? Kind::Down : Kind::Move;
        event.slot = parseSlot(line);
        event.x = parseCoordinate(line, "x");
        event.y = parseCoordinate(line, "y");
        if (event.kind == Kind::Move && !line.atEnd()) {
            if (line.next("over") != "over") fail("expected \"over <seconds>\"");
            event.over = parseNumber(line.next("glide time"), "glide time");
            if (event.over < 0) fail("glide time must not be negative");
            if (event.over > kMaxSeconds) fail("glide time beyond a day (86400 s)");
        }
    } else if (verb == "up") {
        event.kind = Kind::Up;
        event.slot = parseSlot(line);
    } else {
        fail("unknown event \"" + verb + "\"");
    }
    line.expectEnd();
    return event;
}

void parseLine(std::string_view text, NWSimScenario& scenario, std::map<uint32_t, bool>& declared) {
    LineParser line(text);
    if (line.empty()) return;
    std::string command = line.next("command");
    if (command == "display") {
        float width = parseCoordinate(line, "width"), height = parseCoordinate(line, "height");
        if (width <= 0 || height <= 0) fail("display size must be positive");
        line.expectEnd();
        scenario.display = std::make_pair(width, height);
    } else if (command == "device") {
        NWSimDeviceSetup setup = parseDevice(line);
        if (declared.count(setup.id)) fail("device " + std::to_string(setup.id) + " declared twice");
        declared[setup.id] = true;
        scenario.devices.push_back(setup);
    } else if (command == "at") {
        NWSimScenarioEvent event = parseTimed(line);
        using Kind = NWSimScenarioEvent::Kind;
        // Declaration follows the order of the text, not of the times: an event above its device's
        // plug line is refused even if its time is later. A plug may name a known device, which is
        // how one comes back after an unplug.
        if (event.kind == Kind::Plug) declared[event.device] = true;
        else if (event.kind != Kind::Loop && !declared.count(event.device))
            fail("device " + std::to_string(event.device) + " is not declared by an earlier device or plug line");
        scenario.events.push_back(event);
    } else {
        fail("unknown command \"" + command + "\"");
    }
}

} // namespace

std::optional<NWSimScenario> NWSimScenario::parse(const std::string& text, const std::string& name, std::string* error) {
    NWSimScenario scenario;
    std::map<uint32_t, bool> declared;
    // Roughly one event per line.
    scenario.events.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        // A last line without a newline ends at the text's size, and start then lies beyond it,
        // which ends the loop. A carriage return before the newline counts as a blank in
        // LineParser, so both styles of line ending work.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = std::string_view(text).substr(start, end - start);
        start = end + 1;
        ++number;
        try {
            parseLine(line, scenario, declared);
        } catch (const LineError& e) {
            if (error) *error = escaped(name) + ", line " + std::to_string(number) + ": " + escaped(e.reason);
            return std::nullopt;
        }
    }
    if (!scenario.display && scenario.devices.empty() && scenario.events.empty()) {
        if (error) *error = escaped(name) + ": the scenario is empty (no display, device or timed line)";
        return std::nullopt;
    }
    // A recording is in time order already; sorting it would only move it.
    const auto earlier = [](const NWSimScenarioEvent& a, const NWSimScenarioEvent& b) { return a.time < b.time; };
    // The sort has to be stable: a "down" and an "up" written for the same instant must not change
    // places.
    if (!std::is_sorted(scenario.events.begin(), scenario.events.end(), earlier))
        std::stable_sort(scenario.events.begin(), scenario.events.end(), earlier);
    return scenario;
}

std::optional<NWSimScenario> NWSimScenario::parseFile(const std::string& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) *error = escaped(path) + ": cannot be opened";
        return std::nullopt;
    }
    std::string text;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size));
        file.read(text.data(), size);
        // If fewer bytes arrive than the size promised, the rest of the buffer is zero bytes;
        // cutting it to the count read keeps them out of the parser.
        text.resize(static_cast<std::size_t>(file.gcount()));
    }
    return parse(text, path, error);
}
