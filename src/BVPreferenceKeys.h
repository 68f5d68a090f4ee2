#pragma once
// The user-defaults keys of the bridge. No other key is read by the bridge.
//
//   PixelsForMotion     number (float), pixels: motion threshold of both TUIO outputs
//   FramesPerSecond     number: polling rate of the touch screen
//   FlashXMLServerPort  integer: TCP port of the Flash XML socket server
//   OSCTargetHost       string: host name or dotted IPv4 address of the OSC target
//   OSCTargetPort       integer: UDP port of the OSC target

#include <string>

inline const std::string PrefKeyPixelsForMotion = "PixelsForMotion";
inline const std::string PrefKeyFPS = "FramesPerSecond";
inline const std::string PrefKeyFlashXMLServerPort = "FlashXMLServerPort";
inline const std::string PrefKeyOSCTargetHost = "OSCTargetHost";
inline const std::string PrefKeyOSCTargetPort = "OSCTargetPort";

// Domain and code of the errors the Preferences window reports itself.
inline const std::string kBVErrorDomain = "BrenvoTUIO";
inline constexpr int kBVPreferencesErrorCode = -1;
