<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name></name>
    <message id="OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="NoDevice">
        <source>No device</source>
        <translation>Kein Gerät</translation>
    </message>
    <message id="N/A">
        <source>N/A</source>
        <translation>k. A.</translation>
    </message>
    <message id="OVTUIOClientName">
        <source>TUIO/OSC target %1 port %2</source>
        <translation>TUIO/OSC-Ziel %1 Port %2</translation>
    </message>
    <message id="unknown">
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message id="OVTUIOXMLFlashClientName">
        <source>Flash XML client %1</source>
        <translation>Flash-XML-Client %1</translation>
    </message>
    <message id="OVTUIOXMLFlashServerAnyAddressName">
        <source>any address</source>
        <translation>beliebige Adresse</translation>
    </message>
    <message id="OVTUIOXMLFlashServerListenSocketErrorDescription">
        <source>The Flash XML server could not listen on %1, port %2.</source>
        <translation>Der Flash-XML-Server kann auf %1, Port %2 keine Verbindungen annehmen.</translation>
    </message>
</context>
</TS>
