#pragma once
// The user-defaults keys of the bridge. No other key is read by the bridge.
//
//   PixelsForMotion     number (float), pixels: motion threshold of both TUIO outputs
//   FramesPerSecond     number: polling rate of the touch screen
//   FlashXMLServerPort  integer: TCP port of the Flash XML socket server
//   OSCTargetHost       string: host name or dotted IPv4 address of the OSC target
//   OSCTargetPort       integer: UDP port of the OSC target (the first target)
//   OSCTargets          string list "host:port, osc.udp://host:port/2Dcur": every OSC
//                       target, in liblo's URL form where it names its transport and
//                       profile; made from the two keys above when absent
//   OSCMaxBundleSize    integer, bytes: the largest bundle a UDP target is sent (a larger
//                       frame is split); 0 (automatic): 4096 on this machine, 1472 otherwise
//   OSCMulticastTTL     integer 0-255: the TTL of datagrams to multicast targets (1)
//   OSCTimeTags         "frame" (the frame's time) or "immediate" (OSC's immediate tag)
//   WebSocketServerPort integer: TCP port of the WebSocket server and live page; 0 turns it off
//   WebSocketAllowedOrigins string list "origin, origin": web pages beyond the built-in ones
//                       (loopback, the live page, "null") that may read the touches; "*": every page
//   TUIOTCPServerPort   integer: TCP port of the TUIO/TCP server (length-framed bundles); 0 (default) turns it off
//   FramePacing         "reports" (a cycle as soon as a report arrives, at most
//                       FramesPerSecond) or "fixed" (a cycle every 1/FramesPerSecond)
//   KeepAliveInterval   number, seconds: redundant alive bundles while idle; 0 turns it off
//   TouchSource         "auto", "evdev" or "nextwindow"
//   TouchDevice         string: the evdev touch screen to use (name, node or vvvv:pppp); empty: the first
//   MultipleTouchScreens "first" (one touch screen, TouchDevice's), "desktop" (every touch screen at once,
//                       each on its own monitor, one TUIO stream in fractions of the whole desktop) or
//                       "sources" (every touch screen its own TUIO source, "name:N", in fractions of its monitor)
//   TUIOSourceName      string: the TUIO source string of every frame ("wall-left@10.0.0.5");
//                       empty: the application's name and version
//   OutputScreen        string: the monitor the touch screen covers (QScreen::name()); empty: the main one
//   TouchRotation       "0", "90", "180" or "270": clockwise, in the device's own fractions
//   TouchMirror         "none", "horizontal" or "vertical": after the rotation
//   TouchCalibration    "a b c d e f": libinput's matrix, before the rotation; empty: udev's, else none
//   TouchArea           "x y w h": fractions of the monitor the touch surface covers; empty: all of it
//   GrabTouchScreen     bool: the evdev source takes the device for itself (EVIOCGRAB)
// The six touch-screen keys may also stand in a group of one device,
// "TouchScreens/<identity>/<key>" (BVTouchScreenSettings), which answers first.

#include <string>

inline const std::string PrefKeyPixelsForMotion = "PixelsForMotion";
inline const std::string PrefKeyFPS = "FramesPerSecond";
inline const std::string PrefKeyFlashXMLServerPort = "FlashXMLServerPort";
inline const std::string PrefKeyOSCTargetHost = "OSCTargetHost";
inline const std::string PrefKeyOSCTargetPort = "OSCTargetPort";
inline const std::string PrefKeyOSCTargets = "OSCTargets";
inline const std::string PrefKeyOSCTimeTags = "OSCTimeTags";
inline const std::string PrefKeyOSCMaxBundleSize = "OSCMaxBundleSize";
inline const std::string PrefKeyOSCMulticastTTL = "OSCMulticastTTL";
inline const std::string PrefKeyWebSocketServerPort = "WebSocketServerPort";
inline const std::string PrefKeyWebSocketAllowedOrigins = "WebSocketAllowedOrigins";
inline const std::string PrefKeyTUIOTCPServerPort = "TUIOTCPServerPort";
inline const std::string PrefKeyFramePacing = "FramePacing";
inline const std::string PrefKeyKeepAliveInterval = "KeepAliveInterval";
inline const std::string PrefKeyTouchSource = "TouchSource";
inline const std::string PrefKeyTouchDevice = "TouchDevice";
inline const std::string PrefKeyMultipleTouchScreens = "MultipleTouchScreens";
inline const std::string PrefKeyTUIOSourceName = "TUIOSourceName";
inline const std::string PrefKeyOutputScreen = "OutputScreen";
inline const std::string PrefKeyTouchRotation = "TouchRotation";
inline const std::string PrefKeyTouchMirror = "TouchMirror";
inline const std::string PrefKeyTouchCalibration = "TouchCalibration";
inline const std::string PrefKeyTouchArea = "TouchArea";
inline const std::string PrefKeyGrabTouchScreen = "GrabTouchScreen";

// Domain and code of the errors the Preferences window reports itself.
inline const std::string kBVErrorDomain = "BrenvoTUIO";
inline constexpr int kBVPreferencesErrorCode = -1;
