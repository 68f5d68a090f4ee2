<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="SenderNameLabel">
        <source>Device</source>
        <translation>Device</translation>
    </message>
    <message id="SenderSerialNumberLabel">
        <source>Serial number</source>
        <translation>Serial number</translation>
    </message>
    <message id="SenderFirmwareVersionLabel">
        <source>Firmware version</source>
        <translation>Firmware version</translation>
    </message>
    <message id="SenderModel">
        <source>Model</source>
        <translation>Model</translation>
    </message>
    <message id="SenderProductID">
        <source>Product ID</source>
        <translation>Product ID</translation>
    </message>
    <message id="NoDevice">
        <source>No device</source>
        <translation>No device</translation>
    </message>
    <message id="N/A">
        <source>N/A</source>
        <translation>N/A</translation>
    </message>
    <message id="OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="OVTUIOAddClientInvalidHost">
        <source>The host name cannot be resolved to an IPv4 address.</source>
        <translation>The host name cannot be resolved to an IPv4 address.</translation>
    </message>
    <message id="OVTUIOAddClientInvalidPort">
        <source>The port must be a whole number from 1 to 65535.</source>
        <translation>The port must be a whole number from 1 to 65535.</translation>
    </message>
    <message id="OVTUIOAddClientAlreadyExists">
        <source>This TUIO target cannot be added; it may already be set.</source>
        <translation>This TUIO target cannot be added; it may already be set.</translation>
    </message>
    <message id="SetupFlashXMLSocketError">
        <source>The Flash XML socket server could not be started.</source>
        <translation>The Flash XML socket server could not be started.</translation>
    </message>
    <message id="SetupFlashXMLSocketErrorDesc">
        <source>Port %1 may be in use by another program. Choose another port in the Preferences window; TUIO over OSC keeps running.</source>
        <translation>Port %1 may be in use by another program. Choose another port in the Preferences window; TUIO over OSC keeps running.</translation>
    </message>
    <message id="SetupWebSocketServerError">
        <source>The WebSocket server could not be started.</source>
        <translation>The WebSocket server could not be started.</translation>
    </message>
    <message id="SetupWebSocketServerErrorDesc">
        <source>Port %1 may be in use by another program. Choose another port in the Preferences window; the other outputs keep running.</source>
        <translation>Port %1 may be in use by another program. Choose another port in the Preferences window; the other outputs keep running.</translation>
    </message>
    <message id="SetupTUIOTargetError">
        <source>The TUIO target could not be set.</source>
        <translation>The TUIO target could not be set.</translation>
    </message>
    <message id="SetupTUIOTargetErrorDesc">
        <source>TUIO cannot be sent to %1 on port %2. Set another target in the Preferences window.</source>
        <translation>TUIO cannot be sent to %1 on port %2. Set another target in the Preferences window.</translation>
    </message>
    <message id="Alright">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="NotImplementedExceptionReason">
        <source>%1 does not implement %2: a subclass must implement it.</source>
        <translation>%1 does not implement %2: a subclass must implement it.</translation>
    </message>
    <message id="NextwindowCompatibleDevice">
        <source>NextWindow-compatible touch screen</source>
        <translation>NextWindow-compatible touch screen</translation>
    </message>
    <message id="OVTUIOClientName">
        <source>TUIO/OSC target %1 port %2</source>
        <translation>TUIO/OSC target %1 port %2</translation>
    </message>
    <message id="unknown">
        <source>unknown</source>
        <translation>unknown</translation>
    </message>
    <message id="OVTUIOXMLFlashServerAnyAddressName">
        <source>any address</source>
        <translation>any address</translation>
    </message>
    <message id="OVTUIOXMLFlashServerListenSocketErrorDescription">
        <source>The Flash XML server could not listen on %1, port %2.</source>
        <translation>The Flash XML server could not listen on %1, port %2.</translation>
    </message>
    <message id="OVTUIOXMLFlashClientName">
        <source>Flash XML client %1</source>
        <translation>Flash XML client %1</translation>
    </message>
    <message id="MainWindowSubtitle">
        <source>Touch device in use</source>
        <translation>Touch device in use</translation>
    </message>
    <message id="MenuFile">
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message id="MenuPreferences">
        <source>&amp;Preferences…</source>
        <translation>&amp;Preferences…</translation>
    </message>
    <message id="MenuQuit">
        <source>&amp;Quit</source>
        <translation>&amp;Quit</translation>
    </message>
    <message id="PreferencesWindowTitle">
        <source>Preferences</source>
        <translation>Preferences</translation>
    </message>
    <message id="PrefOSCGroup">
        <source>TUIO over OSC (UDP)</source>
        <translation>TUIO over OSC (UDP)</translation>
    </message>
    <message id="PrefOSCHostLabel">
        <source>Target host:</source>
        <translation>Target host:</translation>
    </message>
    <message id="PrefOSCHostPlaceholder">
        <source>host name or IPv4 address</source>
        <translation>host name or IPv4 address</translation>
    </message>
    <message id="PrefOSCPortLabel">
        <source>Target port:</source>
        <translation>Target port:</translation>
    </message>
    <message id="PrefOSCCommitButton">
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message id="PrefFlashGroup">
        <source>TUIO over the Flash XML socket (TCP)</source>
        <translation>TUIO over the Flash XML socket (TCP)</translation>
    </message>
    <message id="PrefFlashPortLabel">
        <source>Server port:</source>
        <translation>Server port:</translation>
    </message>
    <message id="PrefFlashPortButton">
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message id="PrefWebSocketGroup">
        <source>TUIO for browsers (WebSocket)</source>
        <translation>TUIO for browsers (WebSocket)</translation>
    </message>
    <message id="PrefWebSocketPortLabel">
        <source>Server port:</source>
        <translation>Server port:</translation>
    </message>
    <message id="PrefWebSocketPortButton">
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message id="PrefWebSocketPage">
        <source>Live page: %1 (0 turns the server off)</source>
        <translation>Live page: %1 (0 turns the server off)</translation>
    </message>
    <message id="PrefWebSocketOff">
        <source>Off. Enter a port to turn it on.</source>
        <translation>Off. Enter a port to turn it on.</translation>
    </message>
    <message id="PrefWebSocketPortInvalid">
        <source>The port must be a whole number from 1 to 65535, or 0 to turn the WebSocket server off.</source>
        <translation>The port must be a whole number from 1 to 65535, or 0 to turn the WebSocket server off.</translation>
    </message>
    <message id="PrefTrackingGroup">
        <source>Tracking</source>
        <translation>Tracking</translation>
    </message>
    <message id="PrefPixelsForMotionLabel">
        <source>Motion threshold:</source>
        <translation>Motion threshold:</translation>
    </message>
    <message id="PrefPixelsSuffix">
        <source> pixels</source>
        <translation> pixels</translation>
    </message>
    <message id="PrefFramesPerSecondLabel">
        <source>Polling rate:</source>
        <translation>Polling rate:</translation>
    </message>
    <message id="PrefFramesPerSecondSuffix">
        <source> frames per second</source>
        <translation> frames per second</translation>
    </message>
    <message id="EvdevRefusedNoMultitouch">
        <source>it reports no multitouch positions</source>
        <translation>it reports no multitouch positions</translation>
    </message>
    <message id="EvdevRefusedPen">
        <source>it is a pen tablet</source>
        <translation>it is a pen tablet</translation>
    </message>
    <message id="EvdevRefusedTouchpad">
        <source>it is a touchpad, not a touch screen</source>
        <translation>it is a touchpad, not a touch screen</translation>
    </message>
    <message id="EvdevRefusedMouse">
        <source>it has mouse buttons, so it is not a touch screen</source>
        <translation>it has mouse buttons, so it is not a touch screen</translation>
    </message>
    <message id="EvdevRefusedNotTouchScreen">
        <source>it is neither a direct input device nor does it report touches</source>
        <translation>it is neither a direct input device nor does it report touches</translation>
    </message>
    <message id="EvdevRefusedProtocolA">
        <source>it speaks the obsolete multitouch protocol A (it has no ABS_MT_SLOT axis), which the bridge does not read</source>
        <translation>it speaks the obsolete multitouch protocol A (it has no ABS_MT_SLOT axis), which the bridge does not read</translation>
    </message>
    <message id="EvdevRefused">
        <source>%1 (%2) is not used: %3.</source>
        <translation>%1 (%2) is not used: %3.</translation>
    </message>
    <message id="EvdevOpenDenied">
        <source>The touch screen %1 cannot be opened: %2. Install the bridge's udev rule (70-brenvo-tuio.rules), run “sudo udevadm control --reload” and replug the touch screen, or join the group “input” and log in again.</source>
        <translation>The touch screen %1 cannot be opened: %2. Install the bridge's udev rule (70-brenvo-tuio.rules), run “sudo udevadm control --reload” and replug the touch screen, or join the group “input” and log in again.</translation>
    </message>
    <message id="EvdevOpenFailed">
        <source>The input device %1 cannot be opened: %2.</source>
        <translation>The input device %1 cannot be opened: %2.</translation>
    </message>
    <message id="EvdevNotChosen">
        <source>%1 is not the touch screen asked for (%2)</source>
        <translation>%1 is not the touch screen asked for (%2)</translation>
    </message>
    <message id="EvdevAxisRangesFormat">
        <source>x %1..%2, y %3..%4</source>
        <translation>x %1..%2, y %3..%4</translation>
    </message>
    <message id="EvdevSenderVendorID">
        <source>Vendor ID</source>
        <translation>Vendor ID</translation>
    </message>
    <message id="EvdevSenderDeviceNode">
        <source>Device node</source>
        <translation>Device node</translation>
    </message>
    <message id="EvdevSenderSlots">
        <source>Touch slots</source>
        <translation>Touch slots</translation>
    </message>
    <message id="EvdevSenderAxisRanges">
        <source>Axis ranges</source>
        <translation>Axis ranges</translation>
    </message>
    <message id="CLIDescription">
        <source>Sends the touches of a touch screen as TUIO 1.0 cursor events: OSC over UDP and Flash XML over TCP. The setting options apply to this run only and are never stored.</source>
        <translation>Sends the touches of a touch screen as TUIO 1.0 cursor events: OSC over UDP and Flash XML over TCP. The setting options apply to this run only and are never stored.</translation>
    </message>
    <message id="CLIHelpOsc">
        <source>Send TUIO over OSC to this target; repeat for several targets</source>
        <translation>Send TUIO over OSC to this target; repeat for several targets</translation>
    </message>
    <message id="CLIHelpXmlPort">
        <source>TCP port of the Flash XML server</source>
        <translation>TCP port of the Flash XML server</translation>
    </message>
    <message id="CLIHelpWsPort">
        <source>TCP port of the WebSocket server</source>
        <translation>TCP port of the WebSocket server</translation>
    </message>
    <message id="CLIHelpFps">
        <source>Frames per second</source>
        <translation>Frames per second</translation>
    </message>
    <message id="CLIHelpPacing">
        <source>Send a frame per touch report or at a fixed rate</source>
        <translation>Send a frame per touch report or at a fixed rate</translation>
    </message>
    <message id="CLIHelpKeepAlive">
        <source>Seconds between keep-alive frames while nothing moves</source>
        <translation>Seconds between keep-alive frames while nothing moves</translation>
    </message>
    <message id="CLIHelpThreshold">
        <source>How far a touch must move to count as moved</source>
        <translation>How far a touch must move to count as moved</translation>
    </message>
    <message id="CLIHelpSource">
        <source>Where touches come from</source>
        <translation>Where touches come from</translation>
    </message>
    <message id="CLIHelpDevice">
        <source>The touch device to read</source>
        <translation>The touch device to read</translation>
    </message>
    <message id="CLIHelpScenario">
        <source>Play this scenario on the simulated touch screen</source>
        <translation>Play this scenario on the simulated touch screen</translation>
    </message>
    <message id="CLIHelpConfig">
        <source>Read and store the settings in this file</source>
        <translation>Read and store the settings in this file</translation>
    </message>
    <message id="CLIHelpHeadless">
        <source>Run without a window; alerts and state changes go to the log</source>
        <translation>Run without a window; alerts and state changes go to the log</translation>
    </message>
    <message id="CLIHelpVerbose">
        <source>Also log the outputs and client events</source>
        <translation>Also log the outputs and client events</translation>
    </message>
    <message id="CLIFormHostPort">
        <source>HOST:PORT, a host name or IPv4 address and a port from 1 to 65535</source>
        <translation>HOST:PORT, a host name or IPv4 address and a port from 1 to 65535</translation>
    </message>
    <message id="CLIFormPort">
        <source>a port from 1 to 65535</source>
        <translation>a port from 1 to 65535</translation>
    </message>
    <message id="CLIFormPortOrOff">
        <source>a port from 1 to 65535, or 0 for off</source>
        <translation>a port from 1 to 65535, or 0 for off</translation>
    </message>
    <message id="CLIFormFps">
        <source>a number from 1 to 1000</source>
        <translation>a number from 1 to 1000</translation>
    </message>
    <message id="CLIFormPacing">
        <source>reports or fixed</source>
        <translation>reports or fixed</translation>
    </message>
    <message id="CLIFormKeepAlive">
        <source>a number of seconds from 0 to 60</source>
        <translation>a number of seconds from 0 to 60</translation>
    </message>
    <message id="CLIFormThreshold">
        <source>a number of pixels from 0 to 100</source>
        <translation>a number of pixels from 0 to 100</translation>
    </message>
    <message id="CLIFormSource">
        <source>auto, evdev or nextwindow</source>
        <translation>auto, evdev or nextwindow</translation>
    </message>
    <message id="CLIFormText">
        <source>a name that is not empty</source>
        <translation>a name that is not empty</translation>
    </message>
    <message id="CLIFormReadableFile">
        <source>a file that can be read</source>
        <translation>a file that can be read</translation>
    </message>
    <message id="CLIFormSettingsFile">
        <source>a file name (not a folder)</source>
        <translation>a file name (not a folder)</translation>
    </message>
    <message id="CLIBadValue">
        <source>%1: "%2" is not valid; expected %3.</source>
        <translation>%1: "%2" is not valid; expected %3.</translation>
    </message>
    <message id="CLISeeHelp">
        <source>Try brenvo-tuio --help.</source>
        <translation>Try brenvo-tuio --help.</translation>
    </message>
    <message id="CLIUnexpectedArgument">
        <source>Unexpected argument "%1"; the bridge takes options only.</source>
        <translation>Unexpected argument "%1"; the bridge takes options only.</translation>
    </message>
    <message id="SettingsUnusable">
        <source>Some settings could not be used.</source>
        <translation>Some settings could not be used.</translation>
    </message>
    <message id="SettingsFileUnreadable">
        <source>The settings file %1 cannot be read; the fallback settings are used. It is left as it is until you change a setting.</source>
        <translation>The settings file %1 cannot be read; the fallback settings are used. It is left as it is until you change a setting.</translation>
    </message>
    <message id="SettingsFileIsDirectory">
        <source>The settings file %1 is a folder; the fallback settings are used.</source>
        <translation>The settings file %1 is a folder; the fallback settings are used.</translation>
    </message>
    <message id="SettingsFileMalformed">
        <source>The settings file %1 is malformed and gave no settings; the fallback settings are used. It is left as it is until you change a setting.</source>
        <translation>The settings file %1 is malformed and gave no settings; the fallback settings are used. It is left as it is until you change a setting.</translation>
    </message>
    <message id="SettingsValuesOutOfRange">
        <source>Stored values out of range, the fallbacks are used instead: %1.</source>
        <translation>Stored values out of range, the fallbacks are used instead: %1.</translation>
    </message>
    <message id="TouchViewNoTouches">
        <source>No touches</source>
        <translation>No touches</translation>
    </message>
    <message id="OutputStateOSCTitle">
        <source>TUIO over OSC (UDP)</source>
        <translation>TUIO over OSC (UDP)</translation>
    </message>
    <message id="OutputStateFlashTitle">
        <source>Flash XML (TCP)</source>
        <translation>Flash XML (TCP)</translation>
    </message>
    <message id="OutputStateLine">
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message id="OutputStateNotRunning">
        <source>not running. %1</source>
        <translation>not running. %1</translation>
    </message>
    <message id="OutputStateHostPort">
        <source>%1 port %2</source>
        <translation>%1 port %2</translation>
    </message>
    <message id="OutputStateTCPPort">
        <source>port %1</source>
        <translation>port %1</translation>
    </message>
    <message id="OutputStateClients">
        <source>clients: %1</source>
        <translation>clients: %1</translation>
    </message>
    <message id="OutputStateRate">
        <source>%1 frames/s</source>
        <translation>%1 frames/s</translation>
    </message>
    <message id="OutputStateSeparator">
        <source> · </source>
        <translation> · </translation>
    </message>
    <message id="OutputStateNoTarget">
        <source>No target is set.</source>
        <translation>No target is set.</translation>
    </message>
    <message id="OutputStateWebSocketTitle">
        <source>WebSocket (TCP)</source>
        <translation>WebSocket (TCP)</translation>
    </message>
    <message id="OutputStateWebSocketPort">
        <source>port %1 · live page http://localhost:%1/</source>
        <translation>port %1 · live page http://localhost:%1/</translation>
    </message>
    <message id="OutputStateWebSocketOff">
        <source>Off (WebSocketServerPort is 0).</source>
        <translation>Off (WebSocketServerPort is 0).</translation>
    </message>
    <message id="OutputStateStopped">
        <source>Stopped.</source>
        <translation>Stopped.</translation>
    </message>
    <message id="OutputStateStarting">
        <source>Starting…</source>
        <translation>Starting…</translation>
    </message>
    <message id="PrefChangeNotSaved">
        <source>The change is in effect until the bridge quits, but it could not be saved to the settings file %1. At the next start the previous setting is used again.</source>
        <translation>The change is in effect until the bridge quits, but it could not be saved to the settings file %1. At the next start the previous setting is used again.</translation>
    </message>
    <message id="PrefOSCTimeTagsLabel">
        <source>Time tags:</source>
        <translation>Time tags:</translation>
    </message>
    <message id="PrefOSCTimeTagsFrame">
        <source>the time of the frame</source>
        <translation>the time of the frame</translation>
    </message>
    <message id="PrefOSCTimeTagsImmediate">
        <source>immediate (receivers do not wait)</source>
        <translation>immediate (receivers do not wait)</translation>
    </message>
    <message id="PrefFramePacingLabel">
        <source>Frame pacing:</source>
        <translation>Frame pacing:</translation>
    </message>
    <message id="PrefFramePacingReports">
        <source>as touches are reported</source>
        <translation>as touches are reported</translation>
    </message>
    <message id="PrefFramePacingFixed">
        <source>at a fixed rate</source>
        <translation>at a fixed rate</translation>
    </message>
    <message id="PrefFramesPerSecondAtMost">
        <source>at most </source>
        <translation>at most </translation>
    </message>
    <message id="PrefKeepAliveIntervalLabel">
        <source>Keep-alive while idle:</source>
        <translation>Keep-alive while idle:</translation>
    </message>
    <message id="PrefKeepAliveOff">
        <source>off</source>
        <translation>off</translation>
    </message>
    <message id="PrefSecondsSuffix">
        <source> s</source>
        <translation> s</translation>
    </message>
    <message id="PrefOSCTargetsHostColumn">
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message id="PrefOSCTargetsPortColumn">
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message id="PrefOSCAddButton">
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message id="PrefOSCRemoveButton">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="PrefOSCTargetDuplicate">
        <source>%1 port %2 is a target already.</source>
        <translation>%1 port %2 is a target already.</translation>
    </message>
    <message id="EvdevSenderExclusive">
        <source>Exclusive use</source>
        <translation>Exclusive use</translation>
    </message>
    <message id="EvdevExclusiveYes">
        <source>yes: the desktop does not see this touch screen</source>
        <translation>yes: the desktop does not see this touch screen</translation>
    </message>
    <message id="EvdevExclusiveRefused">
        <source>refused (%1): the desktop sees the touches too</source>
        <translation>refused (%1): the desktop sees the touches too</translation>
    </message>
    <message id="ListRefused">
        <source>refused: %1</source>
        <translation>refused: %1</translation>
    </message>
    <message id="ListSlots">
        <source>%1 slots</source>
        <translation>%1 slots</translation>
    </message>
    <message id="ListNotChosen">
        <source>not the one asked for (%1)</source>
        <translation>not the one asked for (%1)</translation>
    </message>
    <message id="ListInUse">
        <source>&lt;- would be used</source>
        <translation>&lt;- would be used</translation>
    </message>
    <message id="ListNoDevices">
        <source>no kernel touch screen (evdev) found</source>
        <translation>no kernel touch screen (evdev) found</translation>
    </message>
    <message id="ListMain">
        <source>main</source>
        <translation>main</translation>
    </message>
    <message id="ListOutput">
        <source>&lt;- output screen</source>
        <translation>&lt;- output screen</translation>
    </message>
    <message id="ListNoScreens">
        <source>none (no display: the TUIO values are fractions of the touch device)</source>
        <translation>none (no display: the TUIO values are fractions of the touch device)</translation>
    </message>
    <message id="CLIHelpScreen">
        <source>The monitor the touch screen covers, by the desktop's name</source>
        <translation>The monitor the touch screen covers, by the desktop's name</translation>
    </message>
    <message id="CLIHelpRotate">
        <source>Turns the touches clockwise</source>
        <translation>Turns the touches clockwise</translation>
    </message>
    <message id="CLIHelpMirror">
        <source>Mirrors the touches after the rotation</source>
        <translation>Mirrors the touches after the rotation</translation>
    </message>
    <message id="CLIHelpCalibration">
        <source>libinput's calibration matrix, in the device's fractions</source>
        <translation>libinput's calibration matrix, in the device's fractions</translation>
    </message>
    <message id="CLIHelpGrab">
        <source>Takes the touch screen for the bridge alone (the desktop no longer sees it)</source>
        <translation>Takes the touch screen for the bridge alone (the desktop no longer sees it)</translation>
    </message>
    <message id="CLIHelpListDevices">
        <source>Prints every touch device found and exits</source>
        <translation>Prints every touch device found and exits</translation>
    </message>
    <message id="CLIHelpListScreens">
        <source>Prints every monitor and exits</source>
        <translation>Prints every monitor and exits</translation>
    </message>
    <message id="CLIFormRotation">
        <source>0, 90, 180 or 270</source>
        <translation>0, 90, 180 or 270</translation>
    </message>
    <message id="CLIFormMirror">
        <source>none, horizontal or vertical</source>
        <translation>none, horizontal or vertical</translation>
    </message>
    <message id="CLIFormCalibration">
        <source>six numbers "a b c d e f"</source>
        <translation>six numbers "a b c d e f"</translation>
    </message>
    <message id="CalibrationTitle">
        <source>Calibrate the touch screen</source>
        <translation>Calibrate the touch screen</translation>
    </message>
    <message id="CalibrationTouchTarget">
        <source>Touch the centre of the cross (%1 of %2). Esc leaves everything as it was.</source>
        <translation>Touch the centre of the cross (%1 of %2). Esc leaves everything as it was.</translation>
    </message>
    <message id="CalibrationTouchCheck">
        <source>Touch the centre of the cross in the middle: the check (5 of 5).</source>
        <translation>Touch the centre of the cross in the middle: the check (5 of 5).</translation>
    </message>
    <message id="CalibrationReady">
        <source>The calibration fits: the check touch landed %1 % of the monitor from its target. Save it?</source>
        <translation>The calibration fits: the check touch landed %1 % of the monitor from its target. Save it?</translation>
    </message>
    <message id="CalibrationRefused">
        <source>The check touch landed %1 % of the monitor from its target, more than 2 %: the calibration is refused. Try again, or press Esc to leave everything as it was.</source>
        <translation>The check touch landed %1 % of the monitor from its target, more than 2 %: the calibration is refused. Try again, or press Esc to leave everything as it was.</translation>
    </message>
    <message id="CalibrationSave">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="CalibrationTryAgain">
        <source>Try again</source>
        <translation>Try again</translation>
    </message>
    <message id="CalibrationCancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="CalibrateMenu">
        <source>Calibrate…</source>
        <translation>Calibrate…</translation>
    </message>
    <message id="ResetCalibration">
        <source>Reset calibration</source>
        <translation>Reset calibration</translation>
    </message>
    <message id="PrefTouchScreenGroup">
        <source>Touch screen</source>
        <translation>Touch screen</translation>
    </message>
    <message id="PrefOutputScreen">
        <source>Monitor:</source>
        <translation>Monitor:</translation>
    </message>
    <message id="PrefMainScreen">
        <source>Main screen</source>
        <translation>Main screen</translation>
    </message>
    <message id="PrefScreenAbsent">
        <source>%1 (not connected)</source>
        <translation>%1 (not connected)</translation>
    </message>
    <message id="PrefRotation">
        <source>Rotation:</source>
        <translation>Rotation:</translation>
    </message>
    <message id="PrefRotation0">
        <source>None</source>
        <translation>None</translation>
    </message>
    <message id="PrefRotation90">
        <source>90° clockwise</source>
        <translation>90° clockwise</translation>
    </message>
    <message id="PrefRotation180">
        <source>180°</source>
        <translation>180°</translation>
    </message>
    <message id="PrefRotation270">
        <source>270° clockwise</source>
        <translation>270° clockwise</translation>
    </message>
    <message id="PrefMirror">
        <source>Mirror:</source>
        <translation>Mirror:</translation>
    </message>
    <message id="PrefMirrorNone">
        <source>None</source>
        <translation>None</translation>
    </message>
    <message id="PrefMirrorHorizontal">
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message id="PrefMirrorVertical">
        <source>Vertical</source>
        <translation>Vertical</translation>
    </message>
    <message id="PrefGrabTouchScreen">
        <source>Exclusive use (the desktop no longer sees the touch screen)</source>
        <translation>Exclusive use (the desktop no longer sees the touch screen)</translation>
    </message>
    <message id="PrefCalibration">
        <source>Calibration:</source>
        <translation>Calibration:</translation>
    </message>
    <message id="PrefCalibrationNone">
        <source>none (udev's, if it has one)</source>
        <translation>none (udev's, if it has one)</translation>
    </message>
    <message id="ListNextwindow">
        <source>NextWindow touch library (--source nextwindow, or a scenario):</source>
        <translation>NextWindow touch library (--source nextwindow, or a scenario):</translation>
    </message>
</context>
</TS>
