#pragma once
// The user-defaults keys of the bridge. No other key is read by the bridge.
//
//   PixelsForMotion     number (float), pixels: motion threshold of both TUIO outputs
//   FramesPerSecond     number: polling rate of the touch screen
//   FlashXMLServerPort  integer: TCP port of the Flash XML socket server
//   OSCTargetHost       string: host name or dotted IPv4 address of the OSC target
//   OSCTargetPort       integer: UDP port of the OSC target (the first target)
//   OSCTargets          string list "host:port, host:port": every OSC target;
//                       made from the two keys above when absent
//   OSCTimeTags         "frame" (the frame's time) or "immediate" (OSC's immediate tag)
//   WebSocketServerPort integer: TCP port of the WebSocket server and live page; 0 turns it off
//   TUIOTCPServerPort   integer: TCP port of the TUIO/TCP server (length-framed bundles); 0 (default) turns it off
//   FramePacing         "reports" (a cycle as soon as a report arrives, at most
//                       FramesPerSecond) or "fixed" (a cycle every 1/FramesPerSecond)
//   KeepAliveInterval   number, seconds: redundant alive bundles while idle; 0 turns it off
//   TouchSource         "auto", "evdev" or "nextwindow"
//   TouchDevice         string: the evdev touch screen to use (name, node or vvvv:pppp); empty: the first

#include <string>

inline const std::string PrefKeyPixelsForMotion = "PixelsForMotion";
inline const std::string PrefKeyFPS = "FramesPerSecond";
inline const std::string PrefKeyFlashXMLServerPort = "FlashXMLServerPort";
inline const std::string PrefKeyOSCTargetHost = "OSCTargetHost";
inline const std::string PrefKeyOSCTargetPort = "OSCTargetPort";
inline const std::string PrefKeyOSCTargets = "OSCTargets";
inline const std::string PrefKeyOSCTimeTags = "OSCTimeTags";
inline const std::string PrefKeyWebSocketServerPort = "WebSocketServerPort";
inline const std::string PrefKeyTUIOTCPServerPort = "TUIOTCPServerPort";
inline const std::string PrefKeyFramePacing = "FramePacing";
inline const std::string PrefKeyKeepAliveInterval = "KeepAliveInterval";
inline const std::string PrefKeyTouchSource = "TouchSource";
inline const std::string PrefKeyTouchDevice = "TouchDevice";

// Domain and code of the errors the Preferences window reports itself.
inline const std::string kBVErrorDomain = "BrenvoTUIO";
inline constexpr int kBVPreferencesErrorCode = -1;
