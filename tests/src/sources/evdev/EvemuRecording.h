#pragma once
// Reads the event lines of evemu's text format ("E: <sec>.<usec> <type> <code>
// <value>", type and code in hex, value in decimal); every other line (the
// device description, comments) is skipped. Enough for recordings written by
// hand; a malformed event line fails the test that reads it.

#include <gtest/gtest.h>
#include <linux/input.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace evemu {

inline std::vector<input_event> parse(std::istream& in) {
    std::vector<input_event> events;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("E:", 0) != 0) continue;
        long seconds = 0, micros = 0;
        unsigned type = 0, code = 0;
        int value = 0;
        if (std::sscanf(line.c_str(), "E: %ld.%ld %x %x %d", &seconds, &micros, &type, &code, &value) != 5) {
            ADD_FAILURE() << "malformed evemu event line: " << line;
            continue;
        }
        input_event event{};
        event.input_event_sec = seconds;
        event.input_event_usec = micros;
        event.type = static_cast<__u16>(type);
        event.code = static_cast<__u16>(code);
        event.value = value;
        events.push_back(event);
    }
    return events;
}

inline std::string path(const std::string& name) { return std::string(BRENVO_RECORDINGS_DIR) + "/" + name; }

inline std::vector<input_event> load(const std::string& name) {
    std::ifstream in(path(name));
    EXPECT_TRUE(in.good()) << "cannot read " << path(name);
    return parse(in);
}

} // namespace evemu
