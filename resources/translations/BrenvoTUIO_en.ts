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
    <message id="SetupOutputThreadRefusedDesc">
        <source>The system refused to start a thread for the %1 output (a limit on tasks); it is not running. The other outputs keep running.</source>
        <translation>The system refused to start a thread for the %1 output (a limit on tasks); it is not running. The other outputs keep running.</translation>
    </message>
    <message id="SetupFlashXMLSocketErrorDesc">
        <source>%1 %2 The other outputs are sending meanwhile.</source>
        <translation>%1 %2 The other outputs are sending meanwhile.</translation>
    </message>
    <message id="SetupWebSocketServerError">
        <source>The WebSocket server could not be started.</source>
        <translation>The WebSocket server could not be started.</translation>
    </message>
    <message id="SetupWebSocketServerErrorDesc">
        <source>%1 %2 The other outputs are sending meanwhile.</source>
        <translation>%1 %2 The other outputs are sending meanwhile.</translation>
    </message>
    <message id="SetupTUIOTargetError">
        <source>The TUIO target could not be set.</source>
        <translation>The TUIO target could not be set.</translation>
    </message>
    <message id="SetupTUIOTargetErrorDesc">
        <source>TUIO cannot be sent to %1 on port %2. %3 TUIO over OSC is not sending to it.</source>
        <translation>TUIO cannot be sent to %1 on port %2. %3 TUIO over OSC is not sending to it.</translation>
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
        <source>Touch devices</source>
        <translation>Touch devices</translation>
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
        <source>Frame rate:</source>
        <translation>Frame rate:</translation>
    </message>
    <message id="PrefFramesPerSecondSuffix">
        <source> frames/s</source>
        <translation> frames/s</translation>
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
        <source>Sends the touches of a touch screen as TUIO 1.0 cursor events.</source>
        <translation>Sends the touches of a touch screen as TUIO 1.0 cursor events.</translation>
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
        <source>The Linux touch screen to read</source>
        <translation>The Linux touch screen to read</translation>
    </message>
    <message id="CLIHelpScenario">
        <source>Play this scenario on the simulated NextWindow touch screen (the touch source is then nextwindow)</source>
        <translation>Play this scenario on the simulated NextWindow touch screen (the touch source is then nextwindow)</translation>
    </message>
    <message id="CLIHelpConfig">
        <source>Read and store the settings in this file</source>
        <translation>Read and store the settings in this file</translation>
    </message>
    <message id="CLIHelpHeadless">
        <source>Run without a window, as without a display; alerts and state changes go to the log</source>
        <translation>Run without a window, as without a display; alerts and state changes go to the log</translation>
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
        <source>a number from 0.1 to 1000</source>
        <translation>a number from 0.1 to 1000</translation>
    </message>
    <message id="CLIHelpTouchScreens">
        <source>Use the first touch screen, every one in one desktop-wide stream, or every one as a TUIO source of its own</source>
        <translation>Use the first touch screen, every one in one desktop-wide stream, or every one as a TUIO source of its own</translation>
    </message>
    <message id="CLIFormTouchScreens">
        <source>first, desktop or sources</source>
        <translation>first, desktop or sources</translation>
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
    <message id="CLIHelpSourceName">
        <source>The TUIO source string of every frame, e.g. wall-left@10.0.0.5</source>
        <translation>The TUIO source string of every frame, e.g. wall-left@10.0.0.5</translation>
    </message>
    <message id="CLIFormSourceName">
        <source>printable text without &lt; &gt; &amp; &quot;, at most 100 characters</source>
        <translation>printable text without &lt; &gt; &amp; &quot;, at most 100 characters</translation>
    </message>
    <message id="RecordingFailed">
        <source>Touches cannot be recorded.</source>
        <translation>Touches cannot be recorded.</translation>
    </message>
    <message id="RecordingNoSource">
        <source>The touch source in use cannot record its touches.</source>
        <translation>The touch source in use cannot record its touches.</translation>
    </message>
    <message id="MenuRecordTouches">
        <source>Record touches…</source>
        <translation>Record touches…</translation>
    </message>
    <message id="MenuStopRecording">
        <source>Stop recording</source>
        <translation>Stop recording</translation>
    </message>
    <message id="RecordingState">
        <source>● Recording touches to %1</source>
        <translation>● Recording touches to %1</translation>
    </message>
    <message id="RecordingDialogTitle">
        <source>Record touches to</source>
        <translation>Record touches to</translation>
    </message>
    <message id="RecordingFileFilter">
        <source>Scenario files (*.nwsim);;All files (*)</source>
        <translation>Scenario files (*.nwsim);;All files (*)</translation>
    </message>
    <message id="CLIHelpRecord">
        <source>Record every touch to this scenario file, to play back later</source>
        <translation>Record every touch to this scenario file, to play back later</translation>
    </message>
    <message id="CLIFormWritableFile">
        <source>a file, not a folder</source>
        <translation>a file, not a folder</translation>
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
        <source>Stored values that cannot be used, each with the value used instead: %1.</source>
        <translation>Stored values that cannot be used, each with the value used instead: %1.</translation>
    </message>
    <message id="SettingsFileTooLarge">
        <source>The settings file %1 is larger than any settings file (more than 1 MiB) and was not read; the fallback settings are used. It is never written: changes hold for this run only.</source>
        <translation>The settings file %1 is larger than any settings file (more than 1 MiB) and was not read; the fallback settings are used. It is never written: changes hold for this run only.</translation>
    </message>
    <message id="SettingsValueUsedInstead">
        <source>%1 (%2 is used)</source>
        <translation>%1 (%2 is used)</translation>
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
        <source>port %1 · http://localhost:%1/</source>
        <translation>port %1 · http://localhost:%1/</translation>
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
    <message id="OSCTargetUnknownProtocol">
        <source>The TUIO target %1 names a protocol this version does not know. Targets are HOST:PORT or osc.udp://HOST:PORT/2Dcur.</source>
        <translation>The TUIO target %1 names a protocol this version does not know. Targets are HOST:PORT or osc.udp://HOST:PORT/2Dcur.</translation>
    </message>
    <message id="OSCTargetProtocolNotAvailable">
        <source>TUIO cannot be sent to %1: %2 is not available in this version. Use osc.udp.</source>
        <translation>TUIO cannot be sent to %1: %2 is not available in this version. Use osc.udp.</translation>
    </message>
    <message id="CLIFormOscTarget">
        <source>HOST:PORT, osc.udp://HOST:PORT/PROFILE or osc.tcp://HOST:PORT/PROFILE (2Dcur, 2Dcur+2Dblb or tuio2), a host name or IPv4 address and a port from 1 to 65535</source>
        <translation>HOST:PORT, osc.udp://HOST:PORT/PROFILE or osc.tcp://HOST:PORT/PROFILE (2Dcur, 2Dcur+2Dblb or tuio2), a host name or IPv4 address and a port from 1 to 65535</translation>
    </message>
    <message id="CLIHelpOscBundleSize">
        <source>The largest bundle sent to an OSC target; a larger frame is split</source>
        <translation>The largest bundle sent to an OSC target; a larger frame is split</translation>
    </message>
    <message id="CLIFormOscBundleSize">
        <source>0 for 4096 bytes on this machine and 1472 for other hosts, or 548 to 65507 bytes</source>
        <translation>0 for 4096 bytes on this machine and 1472 for other hosts, or 548 to 65507 bytes</translation>
    </message>
    <message id="CLIHelpOscTTL">
        <source>TTL of datagrams to multicast OSC targets</source>
        <translation>TTL of datagrams to multicast OSC targets</translation>
    </message>
    <message id="CLIFormOscTTL">
        <source>0 to 255; 1 keeps them on the local network</source>
        <translation>0 to 255; 1 keeps them on the local network</translation>
    </message>
    <message id="PrefOSCProtocolColumn">
        <source>Protocol</source>
        <translation>Protocol</translation>
    </message>
    <message id="PrefOSCProtocolLabel">
        <source>Protocol:</source>
        <translation>Protocol:</translation>
    </message>
    <message id="OVTUIOTargetNotSendableDescription">
        <source>TUIO cannot be sent to %1 with %2 by this output.</source>
        <translation>TUIO cannot be sent to %1 with %2 by this output.</translation>
    </message>
    <message id="SetupTUIOTCPServerError">
        <source>The TUIO/TCP server could not be started.</source>
        <translation>The TUIO/TCP server could not be started.</translation>
    </message>
    <message id="SetupTUIOTCPServerErrorDesc">
        <source>Port %1 may be in use by another program. Choose another port (TUIOTCPServerPort, --tcp-port); the other outputs keep running.</source>
        <translation>Port %1 may be in use by another program. Choose another port (TUIOTCPServerPort, --tcp-port); the other outputs keep running.</translation>
    </message>
    <message id="CLIHelpTcpPort">
        <source>TCP port of the TUIO/TCP server (length-framed OSC bundles)</source>
        <translation>TCP port of the TUIO/TCP server (length-framed OSC bundles)</translation>
    </message>
    <message id="OutputStateTUIOTCPTitle">
        <source>TUIO over TCP (server)</source>
        <translation>TUIO over TCP (server)</translation>
    </message>
    <message id="OutputStateTUIOTCPPort">
        <source>port %1</source>
        <translation>port %1</translation>
    </message>
    <message id="OutputStateTUIOTCPOff">
        <source>Off (TUIOTCPServerPort is 0).</source>
        <translation>Off (TUIOTCPServerPort is 0).</translation>
    </message>
    <message id="OVTUIOTCPClientName">
        <source>TUIO/TCP client %1</source>
        <translation>TUIO/TCP client %1</translation>
    </message>
    <message id="OVTUIOTCPServerListenError">
        <source>The TUIO/TCP server cannot listen on port %1.</source>
        <translation>The TUIO/TCP server cannot listen on port %1.</translation>
    </message>
    <message id="OVTUIOTCPTargetName">
        <source>TUIO/TCP target %1</source>
        <translation>TUIO/TCP target %1</translation>
    </message>
    <message id="CLIOutputs">
        <source>Outputs: %1.</source>
        <translation>Outputs: %1.</translation>
    </message>
    <message id="CLISources">
        <source>Touch sources: %1.</source>
        <translation>Touch sources: %1.</translation>
    </message>
    <message id="CLIRunOnly">
        <source>The setting options apply to this run only and are never stored.</source>
        <translation>The setting options apply to this run only and are never stored.</translation>
    </message>
    <message id="CLIManHelp">
        <source>Show the options and exit</source>
        <translation>Show the options and exit</translation>
    </message>
    <message id="CLIManVersion">
        <source>Show the version and exit</source>
        <translation>Show the version and exit</translation>
    </message>
    <message id="CLIFormChoice">
        <source>%1 or %2</source>
        <translation>%1 or %2</translation>
    </message>
    <message id="CLIFormDevice">
        <source>its name, its node (/dev/input/event5) or vendor:product in hex (0eef:7224); see the device table</source>
        <translation>its name, its node (/dev/input/event5) or vendor:product in hex (0eef:7224); see the device table</translation>
    </message>
    <message id="SourceEvdevDescription">
        <source>any Linux touch screen, read through the kernel</source>
        <translation>any Linux touch screen, read through the kernel</translation>
    </message>
    <message id="SourceNextwindowDescription">
        <source>NextWindow touch screens through the vendor's library, or its simulated stand-in</source>
        <translation>NextWindow touch screens through the vendor's library, or its simulated stand-in</translation>
    </message>
    <message id="OVTUIOXMLFlashServerListenSocketErrorReason">
        <source>The Flash XML server could not listen on %1, port %2: %3.</source>
        <translation>The Flash XML server could not listen on %1, port %2: %3.</translation>
    </message>
    <message id="OutputStateNotSending">
        <source>not sending: %1</source>
        <translation>not sending: %1</translation>
    </message>
    <message id="OutputStateLookingUp">
        <source>looking up its target…</source>
        <translation>looking up its target…</translation>
    </message>
    <message id="OutputStateFlashOff">
        <source>Off (FlashXMLServerPort is 0).</source>
        <translation>Off (FlashXMLServerPort is 0).</translation>
    </message>
    <message id="SetupTUIOTargetBadHost">
        <source>"%1" cannot name a host.</source>
        <translation>"%1" cannot name a host.</translation>
    </message>
    <message id="SetupTUIOTargetBadPort">
        <source>%1 is not a port from 1 to 65535.</source>
        <translation>%1 is not a port from 1 to 65535.</translation>
    </message>
    <message id="SetupTUIOTargetRemedyWindow">
        <source>Set another target in the Preferences window (File → Preferences…).</source>
        <translation>Set another target in the Preferences window (File → Preferences…).</translation>
    </message>
    <message id="SetupTUIOTargetRemedyHeadless">
        <source>Give another target with --osc HOST:PORT, or set OSCTargets in %1.</source>
        <translation>Give another target with --osc HOST:PORT, or set OSCTargets in %1.</translation>
    </message>
    <message id="SetupPortRemedyWindow">
        <source>Choose another port in the Preferences window (0 turns the output off).</source>
        <translation>Choose another port in the Preferences window (0 turns the output off).</translation>
    </message>
    <message id="SetupPortRemedyHeadless">
        <source>Choose another port with %1 or the setting %2 (0 turns the output off).</source>
        <translation>Choose another port with %1 or the setting %2 (0 turns the output off).</translation>
    </message>
    <message id="OVTUIOTargetHostDidNotResolveDescription">
        <source>The host %1 could not be found.</source>
        <translation>The host %1 could not be found.</translation>
    </message>
    <message id="PrefOSCHostNotFound">
        <source>The host %1 could not be found. Check the name, or give an IPv4 address; the other targets keep their frames.</source>
        <translation>The host %1 could not be found. Check the name, or give an IPv4 address; the other targets keep their frames.</translation>
    </message>
    <message id="PrefOSCHostInvalid">
        <source>"%1" cannot name a host: give a host name (letters, digits, dots and hyphens) or an IPv4 address.</source>
        <translation>"%1" cannot name a host: give a host name (letters, digits, dots and hyphens) or an IPv4 address.</translation>
    </message>
    <message id="PrefOSCHostMissing">
        <source>Type the target's host first: a host name or an IPv4 address.</source>
        <translation>Type the target's host first: a host name or an IPv4 address.</translation>
    </message>
    <message id="PrefUnappliedEdits">
        <source>Some changes are typed but not applied.</source>
        <translation>Some changes are typed but not applied.</translation>
    </message>
    <message id="PrefUnappliedEditsDesc">
        <source>Apply them with their Apply button, or discard them and close the window.</source>
        <translation>Apply them with their Apply button, or discard them and close the window.</translation>
    </message>
    <message id="PrefDiscardEdits">
        <source>Discard and Close</source>
        <translation>Discard and Close</translation>
    </message>
    <message id="PrefKeepEditing">
        <source>Keep Editing</source>
        <translation>Keep Editing</translation>
    </message>
    <message id="MenuView">
        <source>&amp;View</source>
        <translation>&amp;View</translation>
    </message>
    <message id="MenuLog">
        <source>&amp;Log</source>
        <translation>&amp;Log</translation>
    </message>
    <message id="MenuHelp">
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message id="MenuOpenLivePage">
        <source>Open the &amp;Live Page</source>
        <translation>Open the &amp;Live Page</translation>
    </message>
    <message id="MenuShortcuts">
        <source>&amp;Keyboard Shortcuts</source>
        <translation>&amp;Keyboard Shortcuts</translation>
    </message>
    <message id="MenuAbout">
        <source>&amp;About Brenvo TUIO</source>
        <translation>&amp;About Brenvo TUIO</translation>
    </message>
    <message id="LogWindowTitle">
        <source>Log — Brenvo TUIO</source>
        <translation>Log — Brenvo TUIO</translation>
    </message>
    <message id="LogCopyAll">
        <source>Copy All</source>
        <translation>Copy All</translation>
    </message>
    <message id="AboutTitle">
        <source>About Brenvo TUIO</source>
        <translation>About Brenvo TUIO</translation>
    </message>
    <message id="AboutVersion">
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message id="AboutWhat">
        <source>Sends the touches of a touch screen as TUIO 1.0 cursor events to every output at once:</source>
        <translation>Sends the touches of a touch screen as TUIO 1.0 cursor events to every output at once:</translation>
    </message>
    <message id="AboutLicence">
        <source>© 2026 Brenvo. Proprietary licence: all rights reserved.</source>
        <translation>© 2026 Brenvo. Proprietary licence: all rights reserved.</translation>
    </message>
    <message id="ShortcutsTitle">
        <source>Keyboard Shortcuts</source>
        <translation>Keyboard Shortcuts</translation>
    </message>
    <message id="ShortcutPreferences">
        <source>Preferences</source>
        <translation>Preferences</translation>
    </message>
    <message id="ShortcutLog">
        <source>The log</source>
        <translation>The log</translation>
    </message>
    <message id="ShortcutShortcuts">
        <source>This list</source>
        <translation>This list</translation>
    </message>
    <message id="ShortcutQuit">
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message id="ShortcutCloseWindow">
        <source>Close Preferences, the log or a message</source>
        <translation>Close Preferences, the log or a message</translation>
    </message>
    <message id="ShortcutArrows">
        <source>arrows</source>
        <translation>arrows</translation>
    </message>
    <message id="ShortcutMove">
        <source>Move between controls; the arrows move inside a table</source>
        <translation>Move between controls; the arrows move inside a table</translation>
    </message>
    <message id="NoDeviceHint">
        <source>No touch screen is in use. Plug one in, or check that you may read it (the udev rule in the README). brenvo-tuio --list-devices shows what the bridge sees; View → Log says why a device was refused.</source>
        <translation>No touch screen is in use. Plug one in, or check that you may read it (the udev rule in the README). brenvo-tuio --list-devices shows what the bridge sees; View → Log says why a device was refused.</translation>
    </message>
    <message id="MainWindowSimulated">
        <source>Simulated touch screen, playing the scenario %1</source>
        <translation>Simulated touch screen, playing the scenario %1</translation>
    </message>
    <message id="OutputStateTUIOTCPTarget">
        <source>osc.tcp %1 %2: %3</source>
        <translation>osc.tcp %1 %2: %3</translation>
    </message>
    <message id="OSCTargetTCPAtLaunch">
        <source>%1 is a TUIO/TCP target: the bridge connects to osc.tcp targets of OSCTargets when it starts (or with --osc); the TUIO/TCP output sends to them.</source>
        <translation>%1 is a TUIO/TCP target: the bridge connects to osc.tcp targets of OSCTargets when it starts (or with --osc); the TUIO/TCP output sends to them.</translation>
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
    <message id="ListDeviceScreen">
        <source>on monitor %1</source>
        <translation>on monitor %1</translation>
    </message>
    <message id="ListDeviceScreenMissing">
        <source>(%1 is not there)</source>
        <translation>(%1 is not there)</translation>
    </message>
    <message id="ListDeviceNoScreen">
        <source>on no monitor (no display: the TUIO values are fractions of the touch device)</source>
        <translation>on no monitor (no display: the TUIO values are fractions of the touch device)</translation>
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
    <message id="ListNextwindowDevice">
        <source>%1 (device %2)</source>
        <translation>%1 (device %2)</translation>
    </message>
    <message id="ListNextwindowFirst">
        <source>(MultipleTouchScreens "first" reads this one)</source>
        <translation>(MultipleTouchScreens "first" reads this one)</translation>
    </message>
    <message id="DeviceTableHeading">
        <source>Touch screen %1</source>
        <translation>Touch screen %1</translation>
    </message>
    <message id="PrefMultipleTouchScreens">
        <source>Several touch screens:</source>
        <translation>Several touch screens:</translation>
    </message>
    <message id="PrefTouchScreensFirst">
        <source>The first one only</source>
        <translation>The first one only</translation>
    </message>
    <message id="PrefTouchScreensDesktop">
        <source>All, as one desktop</source>
        <translation>All, as one desktop</translation>
    </message>
    <message id="PrefTouchScreensSources">
        <source>All, each its own TUIO source</source>
        <translation>All, each its own TUIO source</translation>
    </message>
    <message id="PrefTakesEffectAtLaunch">
        <source>Takes effect at the next launch.</source>
        <translation>Takes effect at the next launch.</translation>
    </message>
    <message id="PrefTouchScreenDevice">
        <source>Settings of:</source>
        <translation>Settings of:</translation>
    </message>
    <message id="PrefAllTouchScreens">
        <source>All touch screens</source>
        <translation>All touch screens</translation>
    </message>
    <message id="PrefDeviceNotInUse">
        <source>%1 (not connected)</source>
        <translation>%1 (not connected)</translation>
    </message>
    <message id="PrefCommonSettingsNote">
        <source>Common settings: for every touch screen without its own.</source>
        <translation>Common settings: for every touch screen without its own.</translation>
    </message>
    <message id="PrefOwnSettingsNote">
        <source>Bold: this touch screen's own setting.</source>
        <translation>Bold: this touch screen's own setting.</translation>
    </message>
    <message id="PrefUseCommonSettings">
        <source>Use common settings</source>
        <translation>Use common settings</translation>
    </message>
    <message id="ListNextwindow">
        <source>NextWindow touch library (--source nextwindow, or a scenario):</source>
        <translation>NextWindow touch library (--source nextwindow, or a scenario):</translation>
    </message>
</context>
</TS>
