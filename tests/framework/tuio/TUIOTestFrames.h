#pragma once
// A table of TUIO frames for comparing two encoders of the same frame: empty
// and full frames, living and moved lists that differ, alive lists around
// every padding boundary and long ones, labels at the int32 limits and the nil
// label, frame numbers across the sign bit and at the wrap-around, touches off
// the screen and fast enough for values of 1e12 and more, and time stamps far
// from now. Build it inside a ScreenFixture test (1000 x 500 pixels).

#include "tests/framework/tuio/TUIOTestBlobs.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tuio_test {

struct TestFrame {
    std::string name;
    OVBlobArray living, moved;
    std::uint32_t frameNumber = 0;
    double time = 0.0;
};

inline std::vector<TestFrame> frameTable() {
    constexpr auto kIntMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kIntMin = std::numeric_limits<std::int32_t>::min();
    std::vector<TestFrame> table;
    table.push_back({"empty frame", {}, {}, 0, 0.0});
    OVBlobArray three = makeFrame(3);
    table.push_back({"living, nothing moved", three, {}, 1, 123.25});
    table.push_back({"moved touch not living, living touch not moved", {three[0], three[1]}, {three[2], three[0]}, 2,
                     0.5});
    for (int n : {1, 2, 3, 4, 5, 6, 9, 32, 33, 255, 1000}) {
        OVBlobArray frame = makeFrame(n);
        table.push_back({std::to_string(n) + " touches", frame, frame, static_cast<std::uint32_t>(n), 819000000.25});
    }
    OVBlobArray limits = {makeBlob({.label = kIntMax, .x = 1, .y = 1}), makeBlob({.label = kIntMin, .x = 2, .y = 2}),
                          makeBlob({.label = -1, .x = 3, .y = 3}), makeBlob({.label = 0, .x = 4, .y = 4})};
    table.push_back({"labels at the int32 limits and the nil label", limits, limits, 3, 1.0});
    for (std::uint32_t frameNumber : {2147483647u, 2147483648u, 4294967295u})
        table.push_back({"frame number " + std::to_string(frameNumber), three, {three[1]}, frameNumber, 7.75});
    OVBlobArray extreme = {
        makeBlob({.label = 1, .x = 1100, .y = -50}),                                     // off the screen
        makeBlob({.label = 2, .x = 3.0e38f, .y = -3.0e38f}),                             // far off it
        makeBlob({.label = 3, .x = 500, .y = 250, .isUpdate = true, .previousX = -4.0e8f, .previousY = 4.0e8f,
                  .accelerationX = 1.0e30f, .accelerationY = -1.0e30f, .dt = 1.0e-6}),   // fast: 1e12 and more
        makeBlob({.label = 4, .x = 10, .y = 10, .isUpdate = true, .previousX = 5, .previousY = 5, .dt = 0.0}),
        makeBlob({.label = 5, .x = 10, .y = 10, .isUpdate = true, .previousX = 5, .previousY = 5, .dt = -0.5}),
        makeBlob({.label = 6, .x = -0.0f, .y = 1.0e-40f, .isUpdate = true, .previousX = 1.0e-38f, .dt = 3.0})};
    table.push_back({"extreme positions, speeds and time steps", extreme, extreme, 5, 2.5});
    for (double time : {-1.0e9, 4.0e9, 1.0e300, -0.25, std::nan(""), std::numeric_limits<double>::infinity()})
        table.push_back({"time " + std::to_string(time), three, three, 6, time});
    return table;
}

} // namespace tuio_test
