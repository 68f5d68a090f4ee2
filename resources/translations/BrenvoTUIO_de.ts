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
    <message id="SetupFlashXMLSocketErrorDesc">
        <source>Port %1 may be in use by another program. Choose another port in the Preferences window; TUIO over OSC keeps running.</source>
        <translation>Port %1 wird vielleicht von einem anderen Programm belegt. Wählen Sie im Fenster „Einstellungen“ einen anderen Port; TUIO über OSC läuft weiter.</translation>
    </message>
    <message id="SetupWebSocketServerError">
        <source>The WebSocket server could not be started.</source>
        <translation>Der WebSocket-Server konnte nicht gestartet werden.</translation>
    </message>
    <message id="SetupWebSocketServerErrorDesc">
        <source>Port %1 may be in use by another program. Choose another port in the Preferences window; the other outputs keep running.</source>
        <translation>Port %1 wird möglicherweise von einem anderen Programm verwendet. Wählen Sie im Fenster „Einstellungen“ einen anderen Port; die anderen Ausgaben laufen weiter.</translation>
    </message>
    <message id="SetupTUIOTargetError">
        <source>The TUIO target could not be set.</source>
        <translation>Das TUIO-Ziel konnte nicht eingerichtet werden.</translation>
    </message>
    <message id="SetupTUIOTargetErrorDesc">
        <source>TUIO cannot be sent to %1 on port %2. Set another target in the Preferences window.</source>
        <translation>TUIO kann nicht an %1 auf Port %2 gesendet werden. Legen Sie im Fenster „Einstellungen“ ein anderes Ziel fest.</translation>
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
        <source>Touch device in use</source>
        <translation>Verwendetes Touch-Gerät</translation>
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
        <source>Polling rate:</source>
        <translation>Abfragerate:</translation>
    </message>
    <message id="PrefFramesPerSecondSuffix">
        <source> frames per second</source>
        <translation> Bilder pro Sekunde</translation>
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
        <source>Sends the touches of a touch screen as TUIO 1.0 cursor events: OSC over UDP and Flash XML over TCP. The setting options apply to this run only and are never stored.</source>
        <translation>Sendet die Berührungen eines Touchscreens als TUIO-1.0-Cursorereignisse: OSC über UDP und Flash-XML über TCP. Die Einstellungsoptionen gelten nur für diesen Lauf und werden nie gespeichert.</translation>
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
        <source>The touch device to read</source>
        <translation>Das zu lesende Touch-Gerät</translation>
    </message>
    <message id="CLIHelpScenario">
        <source>Play this scenario on the simulated touch screen</source>
        <translation>Dieses Szenario auf dem simulierten Touchscreen abspielen</translation>
    </message>
    <message id="CLIHelpConfig">
        <source>Read and store the settings in this file</source>
        <translation>Die Einstellungen in dieser Datei lesen und speichern</translation>
    </message>
    <message id="CLIHelpHeadless">
        <source>Run without a window; alerts and state changes go to the log</source>
        <translation>Ohne Fenster laufen; Meldungen und Zustandswechsel gehen ins Protokoll</translation>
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
        <source>a number from 1 to 1000</source>
        <translation>eine Zahl von 1 bis 1000</translation>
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
        <source>Stored values out of range, the fallbacks are used instead: %1.</source>
        <translation>Gespeicherte Werte außerhalb des Bereichs, stattdessen werden die Standardwerte verwendet: %1.</translation>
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
        <translation>%1 Frames/s</translation>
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
        <source>port %1 · live page http://localhost:%1/</source>
        <translation>Port %1 · Live-Seite http://localhost:%1/</translation>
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
    <message id="ListNextwindow">
        <source>NextWindow touch library (--source nextwindow, or a scenario):</source>
        <translation>NextWindow-Touch-Bibliothek (--source nextwindow oder ein Szenario):</translation>
    </message>
</context>
</TS>
