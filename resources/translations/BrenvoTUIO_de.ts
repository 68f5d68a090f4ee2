<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name></name>
    <message id="SenderNameLabel">
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message id="SenderSerialNumberLabel">
        <source>Serial number</source>
        <translation>Seriennummer</translation>
    </message>
    <message id="SenderFirmwareVersionLabel">
        <source>Firmware version</source>
        <translation>Firmware-Version</translation>
    </message>
    <message id="SenderModel">
        <source>Model</source>
        <translation>Modell</translation>
    </message>
    <message id="SenderProductID">
        <source>Product ID</source>
        <translation>Produkt-ID</translation>
    </message>
    <message id="NoDevice">
        <source>No device</source>
        <translation>Kein Gerät</translation>
    </message>
    <message id="N/A">
        <source>N/A</source>
        <translation>k. A.</translation>
    </message>
    <message id="OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="OVTUIOAddClientInvalidHost">
        <source>The host name cannot be resolved to an IPv4 address.</source>
        <translation>Der Hostname lässt sich nicht in eine IPv4-Adresse auflösen.</translation>
    </message>
    <message id="OVTUIOAddClientInvalidPort">
        <source>The port must be a whole number from 1 to 65535.</source>
        <translation>Der Port muss eine ganze Zahl von 1 bis 65535 sein.</translation>
    </message>
    <message id="OVTUIOAddClientAlreadyExists">
        <source>This TUIO target cannot be added; it may already be set.</source>
        <translation>Dieses TUIO-Ziel kann nicht hinzugefügt werden; vielleicht ist es schon eingetragen.</translation>
    </message>
    <message id="SetupFlashXMLSocketError">
        <source>The Flash XML socket server could not be started.</source>
        <translation>Der Flash-XML-Socket-Server konnte nicht gestartet werden.</translation>
    </message>
    <message id="SetupOutputThreadRefusedDesc">
        <source>The system refused to start a thread for the %1 output (a limit on tasks); it is not running. The other outputs keep running.</source>
        <translation>Das System hat für die Ausgabe %1 keinen Thread gestartet (eine Grenze für Tasks); sie läuft nicht. Die anderen Ausgaben laufen weiter.</translation>
    </message>
    <message id="SetupFlashXMLSocketErrorDesc">
        <source>%1 %2 The other outputs are sending meanwhile.</source>
        <translation>%1 %2 Die anderen Ausgaben senden inzwischen.</translation>
    </message>
    <message id="SetupWebSocketServerError">
        <source>The WebSocket server could not be started.</source>
        <translation>Der WebSocket-Server konnte nicht gestartet werden.</translation>
    </message>
    <message id="SetupWebSocketServerErrorDesc">
        <source>%1 %2 The other outputs are sending meanwhile.</source>
        <translation>%1 %2 Die anderen Ausgaben senden inzwischen.</translation>
    </message>
    <message id="SetupTUIOTargetError">
        <source>The TUIO target could not be set.</source>
        <translation>Das TUIO-Ziel konnte nicht eingerichtet werden.</translation>
    </message>
    <message id="SetupTUIOTargetErrorDesc">
        <source>TUIO cannot be sent to %1 on port %2. %3 TUIO over OSC is not sending to it.</source>
        <translation>TUIO kann nicht an %1 auf Port %2 gesendet werden. %3 TUIO über OSC sendet nicht dorthin.</translation>
    </message>
    <message id="Alright">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="NotImplementedExceptionReason">
        <source>%1 does not implement %2: a subclass must implement it.</source>
        <translation>%1 implementiert %2 nicht: eine Unterklasse muss es implementieren.</translation>
    </message>
    <message id="NextwindowCompatibleDevice">
        <source>NextWindow-compatible touch screen</source>
        <translation>NextWindow-kompatibler Touchscreen</translation>
    </message>
    <message id="OVTUIOClientName">
        <source>TUIO/OSC target %1 port %2</source>
        <translation>TUIO/OSC-Ziel %1 Port %2</translation>
    </message>
    <message id="unknown">
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message id="OVTUIOXMLFlashServerAnyAddressName">
        <source>any address</source>
        <translation>beliebige Adresse</translation>
    </message>
    <message id="OVTUIOXMLFlashServerListenSocketErrorDescription">
        <source>The Flash XML server could not listen on %1, port %2.</source>
        <translation>Der Flash-XML-Server kann auf %1, Port %2 keine Verbindungen annehmen.</translation>
    </message>
    <message id="OVTUIOXMLFlashClientName">
        <source>Flash XML client %1</source>
        <translation>Flash-XML-Client %1</translation>
    </message>
    <message id="MainWindowSubtitle">
        <source>Touch devices</source>
        <translation>Touch-Geräte</translation>
    </message>
    <message id="MenuFile">
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message id="MenuPreferences">
        <source>&amp;Preferences…</source>
        <translation>&amp;Einstellungen…</translation>
    </message>
    <message id="MenuQuit">
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message id="PreferencesWindowTitle">
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message id="PrefOSCGroup">
        <source>TUIO over OSC (UDP)</source>
        <translation>TUIO über OSC (UDP)</translation>
    </message>
    <message id="PrefOSCHostLabel">
        <source>Target host:</source>
        <translation>Zielrechner:</translation>
    </message>
    <message id="PrefOSCHostPlaceholder">
        <source>host name or IPv4 address</source>
        <translation>Hostname oder IPv4-Adresse</translation>
    </message>
    <message id="PrefOSCPortLabel">
        <source>Target port:</source>
        <translation>Zielport:</translation>
    </message>
    <message id="PrefOSCCommitButton">
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message id="PrefFlashGroup">
        <source>TUIO over the Flash XML socket (TCP)</source>
        <translation>TUIO über den Flash-XML-Socket (TCP)</translation>
    </message>
    <message id="PrefFlashPortLabel">
        <source>Server port:</source>
        <translation>Server-Port:</translation>
    </message>
    <message id="PrefFlashPortButton">
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message id="PrefWebSocketGroup">
        <source>TUIO for browsers (WebSocket)</source>
        <translation>TUIO für Browser (WebSocket)</translation>
    </message>
    <message id="PrefWebSocketPortLabel">
        <source>Server port:</source>
        <translation>Server-Port:</translation>
    </message>
    <message id="PrefWebSocketPortButton">
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message id="PrefWebSocketPage">
        <source>Live page: %1 (0 turns the server off)</source>
        <translation>Live-Seite: %1 (0 schaltet den Server aus)</translation>
    </message>
    <message id="PrefWebSocketOff">
        <source>Off. Enter a port to turn it on.</source>
        <translation>Aus. Geben Sie einen Port ein, um ihn einzuschalten.</translation>
    </message>
    <message id="PrefWebSocketPortInvalid">
        <source>The port must be a whole number from 1 to 65535, or 0 to turn the WebSocket server off.</source>
        <translation>Der Port muss eine ganze Zahl von 1 bis 65535 sein, oder 0, um den WebSocket-Server auszuschalten.</translation>
    </message>
    <message id="PrefTrackingGroup">
        <source>Tracking</source>
        <translation>Erfassung</translation>
    </message>
    <message id="PrefPixelsForMotionLabel">
        <source>Motion threshold:</source>
        <translation>Bewegungsschwelle:</translation>
    </message>
    <message id="PrefPixelsSuffix">
        <source> pixels</source>
        <translation> Pixel</translation>
    </message>
    <message id="PrefFramesPerSecondLabel">
        <source>Frame rate:</source>
        <translation>Bildrate:</translation>
    </message>
    <message id="PrefFramesPerSecondSuffix">
        <source> frames/s</source>
        <translation> Bilder/s</translation>
    </message>
    <message id="EvdevRefusedNoMultitouch">
        <source>it reports no multitouch positions</source>
        <translation>es meldet keine Multitouch-Positionen</translation>
    </message>
    <message id="EvdevRefusedPen">
        <source>it is a pen tablet</source>
        <translation>es ist ein Grafiktablett mit Stift</translation>
    </message>
    <message id="EvdevRefusedTouchpad">
        <source>it is a touchpad, not a touch screen</source>
        <translation>es ist ein Touchpad, kein Touchscreen</translation>
    </message>
    <message id="EvdevRefusedMouse">
        <source>it has mouse buttons, so it is not a touch screen</source>
        <translation>es hat Maustasten und ist daher kein Touchscreen</translation>
    </message>
    <message id="EvdevRefusedNotTouchScreen">
        <source>it is neither a direct input device nor does it report touches</source>
        <translation>es ist kein direktes Eingabegerät und meldet keine Berührungen</translation>
    </message>
    <message id="EvdevRefusedProtocolA">
        <source>it speaks the obsolete multitouch protocol A (it has no ABS_MT_SLOT axis), which the bridge does not read</source>
        <translation>es spricht das veraltete Multitouch-Protokoll A (ohne ABS_MT_SLOT-Achse), das die Brücke nicht liest</translation>
    </message>
    <message id="EvdevRefused">
        <source>%1 (%2) is not used: %3.</source>
        <translation>%1 (%2) wird nicht verwendet: %3.</translation>
    </message>
    <message id="EvdevOpenDenied">
        <source>The touch screen %1 cannot be opened: %2. Install the bridge's udev rule (70-brenvo-tuio.rules), run “sudo udevadm control --reload” and replug the touch screen, or join the group “input” and log in again.</source>
        <translation>Der Touchscreen %1 kann nicht geöffnet werden: %2. Installieren Sie die udev-Regel der Brücke (70-brenvo-tuio.rules), führen Sie „sudo udevadm control --reload“ aus und stecken Sie den Touchscreen neu ein, oder treten Sie der Gruppe „input“ bei und melden Sie sich neu an.</translation>
    </message>
    <message id="EvdevOpenFailed">
        <source>The input device %1 cannot be opened: %2.</source>
        <translation>Das Eingabegerät %1 kann nicht geöffnet werden: %2.</translation>
    </message>
    <message id="EvdevNotChosen">
        <source>%1 is not the touch screen asked for (%2)</source>
        <translation>%1 ist nicht der gewünschte Touchscreen (%2)</translation>
    </message>
    <message id="EvdevAxisRangesFormat">
        <source>x %1..%2, y %3..%4</source>
        <translation>x %1..%2, y %3..%4</translation>
    </message>
    <message id="EvdevSenderVendorID">
        <source>Vendor ID</source>
        <translation>Hersteller-ID</translation>
    </message>
    <message id="EvdevSenderDeviceNode">
        <source>Device node</source>
        <translation>Gerätedatei</translation>
    </message>
    <message id="EvdevSenderSlots">
        <source>Touch slots</source>
        <translation>Berührungsplätze</translation>
    </message>
    <message id="EvdevSenderAxisRanges">
        <source>Axis ranges</source>
        <translation>Achsenbereiche</translation>
    </message>
    <message id="CLIDescription">
        <source>Sends the touches of a touch screen as TUIO 1.0 cursor events.</source>
        <translation>Sendet die Berührungen eines Touchscreens als TUIO-1.0-Cursorereignisse.</translation>
    </message>
    <message id="CLIHelpOsc">
        <source>Send TUIO over OSC to this target; repeat for several targets</source>
        <translation>TUIO über OSC an dieses Ziel senden; für mehrere Ziele wiederholen</translation>
    </message>
    <message id="CLIHelpXmlPort">
        <source>TCP port of the Flash XML server</source>
        <translation>TCP-Port des Flash-XML-Servers</translation>
    </message>
    <message id="CLIHelpWsPort">
        <source>TCP port of the WebSocket server</source>
        <translation>TCP-Port des WebSocket-Servers</translation>
    </message>
    <message id="CLIHelpFps">
        <source>Frames per second</source>
        <translation>Bilder pro Sekunde</translation>
    </message>
    <message id="CLIHelpPacing">
        <source>Send a frame per touch report or at a fixed rate</source>
        <translation>Ein Bild je Berührungsmeldung oder in fester Rate senden</translation>
    </message>
    <message id="CLIHelpKeepAlive">
        <source>Seconds between keep-alive frames while nothing moves</source>
        <translation>Sekunden zwischen Keep-alive-Bildern, solange sich nichts bewegt</translation>
    </message>
    <message id="CLIHelpThreshold">
        <source>How far a touch must move to count as moved</source>
        <translation>Wie weit sich eine Berührung bewegen muss, um als bewegt zu gelten</translation>
    </message>
    <message id="CLIHelpSource">
        <source>Where touches come from</source>
        <translation>Woher die Berührungen kommen</translation>
    </message>
    <message id="CLIHelpDevice">
        <source>The Linux touch screen to read</source>
        <translation>Der zu lesende Linux-Touchscreen</translation>
    </message>
    <message id="CLIHelpScenario">
        <source>Play this scenario on the simulated NextWindow touch screen (the touch source is then nextwindow)</source>
        <translation>Dieses Szenario auf dem simulierten NextWindow-Touchscreen abspielen (die Berührungsquelle ist dann nextwindow)</translation>
    </message>
    <message id="CLIHelpConfig">
        <source>Read and store the settings in this file</source>
        <translation>Die Einstellungen in dieser Datei lesen und speichern</translation>
    </message>
    <message id="CLIHelpHeadless">
        <source>Run without a window, as without a display; alerts and state changes go to the log</source>
        <translation>Ohne Fenster laufen, wie ohne Bildschirm; Meldungen und Zustandswechsel gehen ins Protokoll</translation>
    </message>
    <message id="CLIHelpVerbose">
        <source>Also log the outputs and client events</source>
        <translation>Auch Ausgaben und Client-Ereignisse protokollieren</translation>
    </message>
    <message id="CLIFormHostPort">
        <source>HOST:PORT, a host name or IPv4 address and a port from 1 to 65535</source>
        <translation>HOST:PORT, ein Hostname oder eine IPv4-Adresse und ein Port von 1 bis 65535</translation>
    </message>
    <message id="CLIFormPort">
        <source>a port from 1 to 65535</source>
        <translation>ein Port von 1 bis 65535</translation>
    </message>
    <message id="CLIFormPortOrOff">
        <source>a port from 1 to 65535, or 0 for off</source>
        <translation>ein Port von 1 bis 65535, oder 0 für aus</translation>
    </message>
    <message id="CLIFormFps">
        <source>a number from 0.1 to 1000</source>
        <translation>eine Zahl von 0,1 bis 1000</translation>
    </message>
    <message id="CLIHelpTouchScreens">
        <source>Use the first touch screen, every one in one desktop-wide stream, or every one as a TUIO source of its own</source>
        <translation>Den ersten Touchscreen nutzen, alle in einem Strom über den ganzen Desktop, oder jeden als eigene TUIO-Quelle</translation>
    </message>
    <message id="CLIFormTouchScreens">
        <source>first, desktop or sources</source>
        <translation>first, desktop oder sources</translation>
    </message>
    <message id="CLIFormPacing">
        <source>reports or fixed</source>
        <translation>reports oder fixed</translation>
    </message>
    <message id="CLIFormKeepAlive">
        <source>a number of seconds from 0 to 60</source>
        <translation>eine Anzahl Sekunden von 0 bis 60</translation>
    </message>
    <message id="CLIFormThreshold">
        <source>a number of pixels from 0 to 100</source>
        <translation>eine Anzahl Pixel von 0 bis 100</translation>
    </message>
    <message id="CLIFormSource">
        <source>auto, evdev or nextwindow</source>
        <translation>auto, evdev oder nextwindow</translation>
    </message>
    <message id="CLIHelpSourceName">
        <source>The TUIO source string of every frame, e.g. wall-left@10.0.0.5</source>
        <translation>Die TUIO-Quellkennung jedes Frames, z. B. wall-left@10.0.0.5</translation>
    </message>
    <message id="CLIFormSourceName">
        <source>printable text without &lt; &gt; &amp; &quot;, at most 100 characters</source>
        <translation>druckbarer Text ohne &lt; &gt; &amp; &quot;, höchstens 100 Zeichen</translation>
    </message>
    <message id="RecordingFailed">
        <source>Touches cannot be recorded.</source>
        <translation>Die Berührungen können nicht aufgezeichnet werden.</translation>
    </message>
    <message id="RecordingNoSource">
        <source>The touch source in use cannot record its touches.</source>
        <translation>Die verwendete Berührungsquelle kann ihre Berührungen nicht aufzeichnen.</translation>
    </message>
    <message id="MenuRecordTouches">
        <source>Record touches…</source>
        <translation>Berührungen aufzeichnen…</translation>
    </message>
    <message id="MenuStopRecording">
        <source>Stop recording</source>
        <translation>Aufzeichnung beenden</translation>
    </message>
    <message id="RecordingState">
        <source>● Recording touches to %1</source>
        <translation>● Berührungen werden aufgezeichnet in %1</translation>
    </message>
    <message id="RecordingDialogTitle">
        <source>Record touches to</source>
        <translation>Berührungen aufzeichnen in</translation>
    </message>
    <message id="RecordingFileFilter">
        <source>Scenario files (*.nwsim);;All files (*)</source>
        <translation>Szenario-Dateien (*.nwsim);;Alle Dateien (*)</translation>
    </message>
    <message id="CLIHelpRecord">
        <source>Record every touch to this scenario file, to play back later</source>
        <translation>Jede Berührung in diese Szenario-Datei aufzeichnen, zum späteren Abspielen</translation>
    </message>
    <message id="CLIFormWritableFile">
        <source>a file, not a folder</source>
        <translation>eine Datei, kein Ordner</translation>
    </message>
    <message id="CLIFormText">
        <source>a name that is not empty</source>
        <translation>ein nicht leerer Name</translation>
    </message>
    <message id="CLIFormReadableFile">
        <source>a file that can be read</source>
        <translation>eine lesbare Datei</translation>
    </message>
    <message id="CLIFormSettingsFile">
        <source>a file name (not a folder)</source>
        <translation>ein Dateiname (kein Ordner)</translation>
    </message>
    <message id="CLIBadValue">
        <source>%1: "%2" is not valid; expected %3.</source>
        <translation>%1: „%2“ ist ungültig; erwartet: %3.</translation>
    </message>
    <message id="CLISeeHelp">
        <source>Try brenvo-tuio --help.</source>
        <translation>Siehe brenvo-tuio --help.</translation>
    </message>
    <message id="CLIUnexpectedArgument">
        <source>Unexpected argument "%1"; the bridge takes options only.</source>
        <translation>Unerwartetes Argument „%1“; die Brücke nimmt nur Optionen.</translation>
    </message>
    <message id="SettingsUnusable">
        <source>Some settings could not be used.</source>
        <translation>Einige Einstellungen konnten nicht verwendet werden.</translation>
    </message>
    <message id="SettingsFileUnreadable">
        <source>The settings file %1 cannot be read; the fallback settings are used. It is left as it is until you change a setting.</source>
        <translation>Die Einstellungsdatei %1 kann nicht gelesen werden; die Standardeinstellungen werden verwendet. Sie bleibt unverändert, bis Sie eine Einstellung ändern.</translation>
    </message>
    <message id="SettingsFileIsDirectory">
        <source>The settings file %1 is a folder; the fallback settings are used.</source>
        <translation>Die Einstellungsdatei %1 ist ein Ordner; die Standardeinstellungen werden verwendet.</translation>
    </message>
    <message id="SettingsFileMalformed">
        <source>The settings file %1 is malformed and gave no settings; the fallback settings are used. It is left as it is until you change a setting.</source>
        <translation>Die Einstellungsdatei %1 ist fehlerhaft und lieferte keine Einstellungen; die Standardeinstellungen werden verwendet. Sie bleibt unverändert, bis Sie eine Einstellung ändern.</translation>
    </message>
    <message id="SettingsValuesOutOfRange">
        <source>Stored values that cannot be used, each with the value used instead: %1.</source>
        <translation>Gespeicherte Werte, die nicht verwendet werden können, jeweils mit dem stattdessen verwendeten Wert: %1.</translation>
    </message>
    <message id="SettingsFileTooLarge">
        <source>The settings file %1 is larger than any settings file (more than 1 MiB) and was not read; the fallback settings are used. It is never written: changes hold for this run only.</source>
        <translation>Die Einstellungsdatei %1 ist größer als jede Einstellungsdatei (mehr als 1 MiB) und wurde nicht gelesen; die Standardeinstellungen werden verwendet. Sie wird nie geschrieben: Änderungen gelten nur für diesen Lauf.</translation>
    </message>
    <message id="SettingsValueUsedInstead">
        <source>%1 (%2 is used)</source>
        <translation>%1 (%2 wird verwendet)</translation>
    </message>
    <message id="TouchViewNoTouches">
        <source>No touches</source>
        <translation>Keine Berührungen</translation>
    </message>
    <message id="OutputStateOSCTitle">
        <source>TUIO over OSC (UDP)</source>
        <translation>TUIO über OSC (UDP)</translation>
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
        <translation>läuft nicht. %1</translation>
    </message>
    <message id="OutputStateHostPort">
        <source>%1 port %2</source>
        <translation>%1 Port %2</translation>
    </message>
    <message id="OutputStateTCPPort">
        <source>port %1</source>
        <translation>Port %1</translation>
    </message>
    <message id="OutputStateClients">
        <source>clients: %1</source>
        <translation>Clients: %1</translation>
    </message>
    <message id="OutputStateRate">
        <source>%1 frames/s</source>
        <translation>%1 Bilder/s</translation>
    </message>
    <message id="OutputStateSeparator">
        <source> · </source>
        <translation> · </translation>
    </message>
    <message id="OutputStateNoTarget">
        <source>No target is set.</source>
        <translation>Kein Ziel eingerichtet.</translation>
    </message>
    <message id="OutputStateWebSocketTitle">
        <source>WebSocket (TCP)</source>
        <translation>WebSocket (TCP)</translation>
    </message>
    <message id="OutputStateWebSocketPort">
        <source>port %1 · http://localhost:%1/</source>
        <translation>Port %1 · http://localhost:%1/</translation>
    </message>
    <message id="OutputStateWebSocketOff">
        <source>Off (WebSocketServerPort is 0).</source>
        <translation>Aus (WebSocketServerPort ist 0).</translation>
    </message>
    <message id="OutputStateStopped">
        <source>Stopped.</source>
        <translation>Angehalten.</translation>
    </message>
    <message id="OutputStateStarting">
        <source>Starting…</source>
        <translation>Startet…</translation>
    </message>
    <message id="PrefChangeNotSaved">
        <source>The change is in effect until the bridge quits, but it could not be saved to the settings file %1. At the next start the previous setting is used again.</source>
        <translation>Die Änderung gilt, bis die Brücke beendet wird, konnte aber nicht in der Einstellungsdatei %1 gespeichert werden. Beim nächsten Start gilt wieder die vorige Einstellung.</translation>
    </message>
    <message id="PrefOSCTimeTagsLabel">
        <source>Time tags:</source>
        <translation>Zeitstempel:</translation>
    </message>
    <message id="PrefOSCTimeTagsFrame">
        <source>the time of the frame</source>
        <translation>Zeitpunkt des Bildes</translation>
    </message>
    <message id="PrefOSCTimeTagsImmediate">
        <source>immediate (receivers do not wait)</source>
        <translation>sofort (Empfänger warten nicht)</translation>
    </message>
    <message id="PrefFramePacingLabel">
        <source>Frame pacing:</source>
        <translation>Bildtakt:</translation>
    </message>
    <message id="PrefFramePacingReports">
        <source>as touches are reported</source>
        <translation>sobald Berührungen gemeldet werden</translation>
    </message>
    <message id="PrefFramePacingFixed">
        <source>at a fixed rate</source>
        <translation>in festem Takt</translation>
    </message>
    <message id="PrefFramesPerSecondAtMost">
        <source>at most </source>
        <translation>höchstens </translation>
    </message>
    <message id="PrefKeepAliveIntervalLabel">
        <source>Keep-alive while idle:</source>
        <translation>Lebenszeichen in Ruhe:</translation>
    </message>
    <message id="PrefKeepAliveOff">
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message id="PrefSecondsSuffix">
        <source> s</source>
        <translation> s</translation>
    </message>
    <message id="PrefOSCTargetsHostColumn">
        <source>Host</source>
        <translation>Rechner</translation>
    </message>
    <message id="PrefOSCTargetsPortColumn">
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message id="PrefOSCAddButton">
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message id="PrefOSCRemoveButton">
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message id="PrefOSCTargetDuplicate">
        <source>%1 port %2 is a target already.</source>
        <translation>%1 Port %2 ist bereits ein Ziel.</translation>
    </message>
    <message id="OSCTargetUnknownProtocol">
        <source>The TUIO target %1 names a protocol this version does not know. Targets are HOST:PORT or osc.udp://HOST:PORT/2Dcur.</source>
        <translation>Das TUIO-Ziel %1 nennt ein Protokoll, das diese Version nicht kennt. Ziele sind HOST:PORT oder osc.udp://HOST:PORT/2Dcur.</translation>
    </message>
    <message id="OSCTargetProtocolNotAvailable">
        <source>TUIO cannot be sent to %1: %2 is not available in this version. Use osc.udp.</source>
        <translation>TUIO kann nicht an %1 gesendet werden: %2 ist in dieser Version nicht verfügbar. Verwenden Sie osc.udp.</translation>
    </message>
    <message id="CLIFormOscTarget">
        <source>HOST:PORT, osc.udp://HOST:PORT/PROFILE or osc.tcp://HOST:PORT/PROFILE (2Dcur, 2Dcur+2Dblb or tuio2), a host name or IPv4 address and a port from 1 to 65535</source>
        <translation>HOST:PORT, osc.udp://HOST:PORT/PROFIL oder osc.tcp://HOST:PORT/PROFIL (2Dcur, 2Dcur+2Dblb oder tuio2), ein Hostname oder eine IPv4-Adresse und ein Port von 1 bis 65535</translation>
    </message>
    <message id="CLIHelpOscBundleSize">
        <source>The largest bundle sent to an OSC target; a larger frame is split</source>
        <translation>Das größte Bündel, das an ein OSC-Ziel geht; ein größeres Bild wird geteilt</translation>
    </message>
    <message id="CLIFormOscBundleSize">
        <source>0 for 4096 bytes on this machine and 1472 for other hosts, or 548 to 65507 bytes</source>
        <translation>0 für 4096 Bytes auf diesem Rechner und 1472 für andere Hosts, oder 548 bis 65507 Bytes</translation>
    </message>
    <message id="CLIHelpOscTTL">
        <source>TTL of datagrams to multicast OSC targets</source>
        <translation>TTL der Datagramme an Multicast-OSC-Ziele</translation>
    </message>
    <message id="CLIFormOscTTL">
        <source>0 to 255; 1 keeps them on the local network</source>
        <translation>0 bis 255; 1 hält sie im lokalen Netz</translation>
    </message>
    <message id="PrefOSCProtocolColumn">
        <source>Protocol</source>
        <translation>Protokoll</translation>
    </message>
    <message id="PrefOSCProtocolLabel">
        <source>Protocol:</source>
        <translation>Protokoll:</translation>
    </message>
    <message id="OVTUIOTargetNotSendableDescription">
        <source>TUIO cannot be sent to %1 with %2 by this output.</source>
        <translation>TUIO kann von dieser Ausgabe nicht mit %2 an %1 gesendet werden.</translation>
    </message>
    <message id="SetupTUIOTCPServerError">
        <source>The TUIO/TCP server could not be started.</source>
        <translation>Der TUIO/TCP-Server konnte nicht gestartet werden.</translation>
    </message>
    <message id="SetupTUIOTCPServerErrorDesc">
        <source>Port %1 may be in use by another program. Choose another port (TUIOTCPServerPort, --tcp-port); the other outputs keep running.</source>
        <translation>Port %1 wird vielleicht von einem anderen Programm benutzt. Wählen Sie einen anderen Port (TUIOTCPServerPort, --tcp-port); die anderen Ausgaben laufen weiter.</translation>
    </message>
    <message id="CLIHelpTcpPort">
        <source>TCP port of the TUIO/TCP server (length-framed OSC bundles)</source>
        <translation>TCP-Port des TUIO/TCP-Servers (OSC-Bundles mit Längenangabe)</translation>
    </message>
    <message id="OutputStateTUIOTCPTitle">
        <source>TUIO over TCP (server)</source>
        <translation>TUIO über TCP (Server)</translation>
    </message>
    <message id="OutputStateTUIOTCPPort">
        <source>port %1</source>
        <translation>Port %1</translation>
    </message>
    <message id="OutputStateTUIOTCPOff">
        <source>Off (TUIOTCPServerPort is 0).</source>
        <translation>Aus (TUIOTCPServerPort ist 0).</translation>
    </message>
    <message id="OVTUIOTCPClientName">
        <source>TUIO/TCP client %1</source>
        <translation>TUIO/TCP-Client %1</translation>
    </message>
    <message id="OVTUIOTCPServerListenError">
        <source>The TUIO/TCP server cannot listen on port %1.</source>
        <translation>Der TUIO/TCP-Server kann nicht auf Port %1 lauschen.</translation>
    </message>
    <message id="OVTUIOTCPTargetName">
        <source>TUIO/TCP target %1</source>
        <translation>TUIO/TCP-Ziel %1</translation>
    </message>
    <message id="CLIOutputs">
        <source>Outputs: %1.</source>
        <translation>Ausgaben: %1.</translation>
    </message>
    <message id="CLISources">
        <source>Touch sources: %1.</source>
        <translation>Berührungsquellen: %1.</translation>
    </message>
    <message id="CLIRunOnly">
        <source>The setting options apply to this run only and are never stored.</source>
        <translation>Die Einstellungsoptionen gelten nur für diesen Lauf und werden nie gespeichert.</translation>
    </message>
    <message id="CLIManHelp">
        <source>Show the options and exit</source>
        <translation>Die Optionen zeigen und beenden</translation>
    </message>
    <message id="CLIManVersion">
        <source>Show the version and exit</source>
        <translation>Die Version zeigen und beenden</translation>
    </message>
    <message id="CLIFormChoice">
        <source>%1 or %2</source>
        <translation>%1 oder %2</translation>
    </message>
    <message id="CLIFormDevice">
        <source>its name, its node (/dev/input/event5) or vendor:product in hex (0eef:7224); see the device table</source>
        <translation>sein Name, sein Knoten (/dev/input/event5) oder Hersteller:Produkt hexadezimal (0eef:7224); siehe die Gerätetabelle</translation>
    </message>
    <message id="SourceEvdevDescription">
        <source>any Linux touch screen, read through the kernel</source>
        <translation>jeder Linux-Touchscreen, über den Kernel gelesen</translation>
    </message>
    <message id="SourceNextwindowDescription">
        <source>NextWindow touch screens through the vendor's library, or its simulated stand-in</source>
        <translation>NextWindow-Touchscreens über die Bibliothek des Herstellers oder ihren simulierten Ersatz</translation>
    </message>
    <message id="OVTUIOXMLFlashServerListenSocketErrorReason">
        <source>The Flash XML server could not listen on %1, port %2: %3.</source>
        <translation>Der Flash-XML-Server konnte nicht auf %1, Port %2 lauschen: %3.</translation>
    </message>
    <message id="OutputStateNotSending">
        <source>not sending: %1</source>
        <translation>sendet nicht: %1</translation>
    </message>
    <message id="OutputStateLookingUp">
        <source>looking up its target…</source>
        <translation>sucht sein Ziel…</translation>
    </message>
    <message id="OutputStateFlashOff">
        <source>Off (FlashXMLServerPort is 0).</source>
        <translation>Aus (FlashXMLServerPort ist 0).</translation>
    </message>
    <message id="SetupTUIOTargetBadHost">
        <source>"%1" cannot name a host.</source>
        <translation>„%1“ kann keinen Host bezeichnen.</translation>
    </message>
    <message id="SetupTUIOTargetBadPort">
        <source>%1 is not a port from 1 to 65535.</source>
        <translation>%1 ist kein Port von 1 bis 65535.</translation>
    </message>
    <message id="SetupTUIOTargetRemedyWindow">
        <source>Set another target in the Preferences window (File → Preferences…).</source>
        <translation>Legen Sie ein anderes Ziel im Einstellungsfenster fest (Datei → Einstellungen…).</translation>
    </message>
    <message id="SetupTUIOTargetRemedyHeadless">
        <source>Give another target with --osc HOST:PORT, or set OSCTargets in %1.</source>
        <translation>Geben Sie ein anderes Ziel mit --osc HOST:PORT an oder setzen Sie OSCTargets in %1.</translation>
    </message>
    <message id="SetupPortRemedyWindow">
        <source>Choose another port in the Preferences window (0 turns the output off).</source>
        <translation>Wählen Sie im Einstellungsfenster einen anderen Port (0 schaltet die Ausgabe aus).</translation>
    </message>
    <message id="SetupPortRemedyHeadless">
        <source>Choose another port with %1 or the setting %2 (0 turns the output off).</source>
        <translation>Wählen Sie einen anderen Port mit %1 oder der Einstellung %2 (0 schaltet die Ausgabe aus).</translation>
    </message>
    <message id="OVTUIOTargetHostDidNotResolveDescription">
        <source>The host %1 could not be found.</source>
        <translation>Der Host %1 wurde nicht gefunden.</translation>
    </message>
    <message id="PrefOSCHostNotFound">
        <source>The host %1 could not be found. Check the name, or give an IPv4 address; the other targets keep their frames.</source>
        <translation>Der Host %1 wurde nicht gefunden. Prüfen Sie den Namen oder geben Sie eine IPv4-Adresse an; die anderen Ziele erhalten weiter ihre Bilder.</translation>
    </message>
    <message id="PrefOSCHostInvalid">
        <source>"%1" cannot name a host: give a host name (letters, digits, dots and hyphens) or an IPv4 address.</source>
        <translation>„%1“ kann keinen Host bezeichnen: Geben Sie einen Hostnamen (Buchstaben, Ziffern, Punkte und Bindestriche) oder eine IPv4-Adresse an.</translation>
    </message>
    <message id="PrefOSCHostMissing">
        <source>Type the target's host first: a host name or an IPv4 address.</source>
        <translation>Geben Sie zuerst den Host des Ziels ein: einen Hostnamen oder eine IPv4-Adresse.</translation>
    </message>
    <message id="PrefUnappliedEdits">
        <source>Some changes are typed but not applied.</source>
        <translation>Einige Änderungen sind eingegeben, aber nicht übernommen.</translation>
    </message>
    <message id="PrefUnappliedEditsDesc">
        <source>Apply them with their Apply button, or discard them and close the window.</source>
        <translation>Übernehmen Sie sie mit ihrer Schaltfläche „Übernehmen“, oder verwerfen Sie sie und schließen Sie das Fenster.</translation>
    </message>
    <message id="PrefDiscardEdits">
        <source>Discard and Close</source>
        <translation>Verwerfen und schließen</translation>
    </message>
    <message id="PrefKeepEditing">
        <source>Keep Editing</source>
        <translation>Weiter bearbeiten</translation>
    </message>
    <message id="MenuView">
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message id="MenuLog">
        <source>&amp;Log</source>
        <translation>&amp;Protokoll</translation>
    </message>
    <message id="MenuHelp">
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message id="MenuOpenLivePage">
        <source>Open the &amp;Live Page</source>
        <translation>&amp;Live-Seite öffnen</translation>
    </message>
    <message id="MenuShortcuts">
        <source>&amp;Keyboard Shortcuts</source>
        <translation>&amp;Tastenkürzel</translation>
    </message>
    <message id="MenuAbout">
        <source>&amp;About Brenvo TUIO</source>
        <translation>&amp;Über Brenvo TUIO</translation>
    </message>
    <message id="LogWindowTitle">
        <source>Log — Brenvo TUIO</source>
        <translation>Protokoll — Brenvo TUIO</translation>
    </message>
    <message id="LogCopyAll">
        <source>Copy All</source>
        <translation>Alles kopieren</translation>
    </message>
    <message id="AboutTitle">
        <source>About Brenvo TUIO</source>
        <translation>Über Brenvo TUIO</translation>
    </message>
    <message id="AboutVersion">
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message id="AboutWhat">
        <source>Sends the touches of a touch screen as TUIO 1.0 cursor events to every output at once:</source>
        <translation>Sendet die Berührungen eines Touchscreens als TUIO-1.0-Cursorereignisse an alle Ausgaben zugleich:</translation>
    </message>
    <message id="AboutLicence">
        <source>© 2026 Brenvo. Proprietary licence: all rights reserved.</source>
        <translation>© 2026 Brenvo. Proprietäre Lizenz: alle Rechte vorbehalten.</translation>
    </message>
    <message id="ShortcutsTitle">
        <source>Keyboard Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message id="ShortcutPreferences">
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message id="ShortcutLog">
        <source>The log</source>
        <translation>Das Protokoll</translation>
    </message>
    <message id="ShortcutShortcuts">
        <source>This list</source>
        <translation>Diese Liste</translation>
    </message>
    <message id="ShortcutQuit">
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message id="ShortcutCloseWindow">
        <source>Close Preferences, the log or a message</source>
        <translation>Einstellungen, Protokoll oder eine Meldung schließen</translation>
    </message>
    <message id="ShortcutArrows">
        <source>arrows</source>
        <translation>Pfeiltasten</translation>
    </message>
    <message id="ShortcutMove">
        <source>Move between controls; the arrows move inside a table</source>
        <translation>Zwischen Bedienelementen wechseln; die Pfeiltasten bewegen sich in einer Tabelle</translation>
    </message>
    <message id="NoDeviceHint">
        <source>No touch screen is in use. Plug one in, or check that you may read it (the udev rule in the README). brenvo-tuio --list-devices shows what the bridge sees; View → Log says why a device was refused.</source>
        <translation>Kein Touchscreen in Gebrauch. Schließen Sie einen an oder prüfen Sie, ob Sie ihn lesen dürfen (die udev-Regel im README). brenvo-tuio --list-devices zeigt, was die Brücke sieht; Ansicht → Protokoll nennt den Grund einer Ablehnung.</translation>
    </message>
    <message id="MainWindowSimulated">
        <source>Simulated touch screen, playing the scenario %1</source>
        <translation>Simulierter Touchscreen, spielt das Szenario %1</translation>
    </message>
    <message id="OutputStateTUIOTCPTarget">
        <source>osc.tcp %1 %2: %3</source>
        <translation>osc.tcp %1 %2: %3</translation>
    </message>
    <message id="OSCTargetTCPAtLaunch">
        <source>%1 is a TUIO/TCP target: the bridge connects to osc.tcp targets of OSCTargets when it starts (or with --osc); the TUIO/TCP output sends to them.</source>
        <translation>%1 ist ein TUIO/TCP-Ziel: Die Brücke verbindet sich beim Start mit den osc.tcp-Zielen aus OSCTargets (oder mit --osc); die TUIO/TCP-Ausgabe sendet an sie.</translation>
    </message>
    <message id="EvdevSenderExclusive">
        <source>Exclusive use</source>
        <translation>Exklusive Nutzung</translation>
    </message>
    <message id="EvdevExclusiveYes">
        <source>yes: the desktop does not see this touch screen</source>
        <translation>ja: der Desktop sieht diesen Touchscreen nicht</translation>
    </message>
    <message id="EvdevExclusiveRefused">
        <source>refused (%1): the desktop sees the touches too</source>
        <translation>abgelehnt (%1): der Desktop sieht die Berührungen auch</translation>
    </message>
    <message id="ListRefused">
        <source>refused: %1</source>
        <translation>abgelehnt: %1</translation>
    </message>
    <message id="ListSlots">
        <source>%1 slots</source>
        <translation>%1 Plätze</translation>
    </message>
    <message id="ListNotChosen">
        <source>not the one asked for (%1)</source>
        <translation>nicht das gewünschte (%1)</translation>
    </message>
    <message id="ListInUse">
        <source>&lt;- would be used</source>
        <translation>&lt;- würde verwendet</translation>
    </message>
    <message id="ListNoDevices">
        <source>no kernel touch screen (evdev) found</source>
        <translation>kein Kernel-Touchscreen (evdev) gefunden</translation>
    </message>
    <message id="ListMain">
        <source>main</source>
        <translation>Hauptbildschirm</translation>
    </message>
    <message id="ListOutput">
        <source>&lt;- output screen</source>
        <translation>&lt;- Ausgabebildschirm</translation>
    </message>
    <message id="ListDeviceScreen">
        <source>on monitor %1</source>
        <translation>auf Bildschirm %1</translation>
    </message>
    <message id="ListDeviceScreenMissing">
        <source>(%1 is not there)</source>
        <translation>(%1 ist nicht da)</translation>
    </message>
    <message id="ListDeviceNoScreen">
        <source>on no monitor (no display: the TUIO values are fractions of the touch device)</source>
        <translation>auf keinem Bildschirm (keine Anzeige: die TUIO-Werte sind Anteile des Touch-Geräts)</translation>
    </message>
    <message id="ListNoScreens">
        <source>none (no display: the TUIO values are fractions of the touch device)</source>
        <translation>keiner (keine Anzeige: die TUIO-Werte sind Anteile des Touch-Geräts)</translation>
    </message>
    <message id="CLIHelpScreen">
        <source>The monitor the touch screen covers, by the desktop's name</source>
        <translation>Der Monitor, den der Touchscreen bedeckt, mit dem Namen des Desktops</translation>
    </message>
    <message id="CLIHelpRotate">
        <source>Turns the touches clockwise</source>
        <translation>Dreht die Berührungen im Uhrzeigersinn</translation>
    </message>
    <message id="CLIHelpMirror">
        <source>Mirrors the touches after the rotation</source>
        <translation>Spiegelt die Berührungen nach der Drehung</translation>
    </message>
    <message id="CLIHelpCalibration">
        <source>libinput's calibration matrix, in the device's fractions</source>
        <translation>Die Kalibriermatrix von libinput, in Anteilen des Geräts</translation>
    </message>
    <message id="CLIHelpGrab">
        <source>Takes the touch screen for the bridge alone (the desktop no longer sees it)</source>
        <translation>Nimmt den Touchscreen allein für die Brücke (der Desktop sieht ihn nicht mehr)</translation>
    </message>
    <message id="CLIHelpListDevices">
        <source>Prints every touch device found and exits</source>
        <translation>Gibt jedes gefundene Touch-Gerät aus und beendet sich</translation>
    </message>
    <message id="CLIHelpListScreens">
        <source>Prints every monitor and exits</source>
        <translation>Gibt jeden Monitor aus und beendet sich</translation>
    </message>
    <message id="CLIFormRotation">
        <source>0, 90, 180 or 270</source>
        <translation>0, 90, 180 oder 270</translation>
    </message>
    <message id="CLIFormMirror">
        <source>none, horizontal or vertical</source>
        <translation>none, horizontal oder vertical</translation>
    </message>
    <message id="CLIFormCalibration">
        <source>six numbers "a b c d e f"</source>
        <translation>sechs Zahlen „a b c d e f“</translation>
    </message>
    <message id="CalibrationTitle">
        <source>Calibrate the touch screen</source>
        <translation>Touchscreen kalibrieren</translation>
    </message>
    <message id="CalibrationTouchTarget">
        <source>Touch the centre of the cross (%1 of %2). Esc leaves everything as it was.</source>
        <translation>Berühren Sie die Mitte des Kreuzes (%1 von %2). Esc lässt alles, wie es war.</translation>
    </message>
    <message id="CalibrationTouchCheck">
        <source>Touch the centre of the cross in the middle: the check (5 of 5).</source>
        <translation>Berühren Sie die Mitte des Kreuzes in der Mitte: die Probe (5 von 5).</translation>
    </message>
    <message id="CalibrationReady">
        <source>The calibration fits: the check touch landed %1 % of the monitor from its target. Save it?</source>
        <translation>Die Kalibrierung passt: die Probe lag %1 % des Monitors neben ihrem Ziel. Speichern?</translation>
    </message>
    <message id="CalibrationRefused">
        <source>The check touch landed %1 % of the monitor from its target, more than 2 %: the calibration is refused. Try again, or press Esc to leave everything as it was.</source>
        <translation>Die Probe lag %1 % des Monitors neben ihrem Ziel, mehr als 2 %: die Kalibrierung wird abgelehnt. Versuchen Sie es noch einmal, oder drücken Sie Esc, um alles zu lassen, wie es war.</translation>
    </message>
    <message id="CalibrationSave">
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message id="CalibrationTryAgain">
        <source>Try again</source>
        <translation>Noch einmal</translation>
    </message>
    <message id="CalibrationCancel">
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message id="CalibrateMenu">
        <source>Calibrate…</source>
        <translation>Kalibrieren…</translation>
    </message>
    <message id="ResetCalibration">
        <source>Reset calibration</source>
        <translation>Kalibrierung zurücksetzen</translation>
    </message>
    <message id="PrefTouchScreenGroup">
        <source>Touch screen</source>
        <translation>Touchscreen</translation>
    </message>
    <message id="PrefOutputScreen">
        <source>Monitor:</source>
        <translation>Monitor:</translation>
    </message>
    <message id="PrefMainScreen">
        <source>Main screen</source>
        <translation>Hauptbildschirm</translation>
    </message>
    <message id="PrefScreenAbsent">
        <source>%1 (not connected)</source>
        <translation>%1 (nicht angeschlossen)</translation>
    </message>
    <message id="PrefRotation">
        <source>Rotation:</source>
        <translation>Drehung:</translation>
    </message>
    <message id="PrefRotation0">
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message id="PrefRotation90">
        <source>90° clockwise</source>
        <translation>90° im Uhrzeigersinn</translation>
    </message>
    <message id="PrefRotation180">
        <source>180°</source>
        <translation>180°</translation>
    </message>
    <message id="PrefRotation270">
        <source>270° clockwise</source>
        <translation>270° im Uhrzeigersinn</translation>
    </message>
    <message id="PrefMirror">
        <source>Mirror:</source>
        <translation>Spiegelung:</translation>
    </message>
    <message id="PrefMirrorNone">
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message id="PrefMirrorHorizontal">
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message id="PrefMirrorVertical">
        <source>Vertical</source>
        <translation>Vertikal</translation>
    </message>
    <message id="PrefGrabTouchScreen">
        <source>Exclusive use (the desktop no longer sees the touch screen)</source>
        <translation>Exklusive Nutzung (der Desktop sieht den Touchscreen nicht mehr)</translation>
    </message>
    <message id="PrefCalibration">
        <source>Calibration:</source>
        <translation>Kalibrierung:</translation>
    </message>
    <message id="PrefCalibrationNone">
        <source>none (udev's, if it has one)</source>
        <translation>keine (die von udev, falls vorhanden)</translation>
    </message>
    <message id="ListNextwindowDevice">
        <source>%1 (device %2)</source>
        <translation>%1 (Gerät %2)</translation>
    </message>
    <message id="ListNextwindowFirst">
        <source>(MultipleTouchScreens "first" reads this one)</source>
        <translation>(MultipleTouchScreens "first" liest dieses)</translation>
    </message>
    <message id="DeviceTableHeading">
        <source>Touch screen %1</source>
        <translation>Touchscreen %1</translation>
    </message>
    <message id="PrefMultipleTouchScreens">
        <source>Several touch screens:</source>
        <translation>Mehrere Touchscreens:</translation>
    </message>
    <message id="PrefTouchScreensFirst">
        <source>The first one only</source>
        <translation>Nur der erste</translation>
    </message>
    <message id="PrefTouchScreensDesktop">
        <source>All, as one desktop</source>
        <translation>Alle, als ein Desktop</translation>
    </message>
    <message id="PrefTouchScreensSources">
        <source>All, each its own TUIO source</source>
        <translation>Alle, jeder als eigene TUIO-Quelle</translation>
    </message>
    <message id="PrefTakesEffectAtLaunch">
        <source>Takes effect at the next launch.</source>
        <translation>Wirkt ab dem nächsten Start.</translation>
    </message>
    <message id="PrefTouchScreenDevice">
        <source>Settings of:</source>
        <translation>Einstellungen für:</translation>
    </message>
    <message id="PrefAllTouchScreens">
        <source>All touch screens</source>
        <translation>Alle Touchscreens</translation>
    </message>
    <message id="PrefDeviceNotInUse">
        <source>%1 (not connected)</source>
        <translation>%1 (nicht angeschlossen)</translation>
    </message>
    <message id="PrefCommonSettingsNote">
        <source>Common settings: for every touch screen without its own.</source>
        <translation>Gemeinsam: für jeden Touchscreen ohne eigene.</translation>
    </message>
    <message id="PrefOwnSettingsNote">
        <source>Bold: this touch screen's own setting.</source>
        <translation>Fett: eigene Einstellung dieses Touchscreens.</translation>
    </message>
    <message id="PrefUseCommonSettings">
        <source>Use common settings</source>
        <translation>Gemeinsame verwenden</translation>
    </message>
    <message id="ListNextwindow">
        <source>NextWindow touch library (--source nextwindow, or a scenario):</source>
        <translation>NextWindow-Touch-Bibliothek (--source nextwindow oder ein Szenario):</translation>
    </message>
</context>
</TS>
