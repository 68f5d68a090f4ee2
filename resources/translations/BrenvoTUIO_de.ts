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
    <message id="NotImplementedExceptionReason">
        <source>%1 does not implement %2: a subclass must implement it.</source>
        <translation>%1 implementiert %2 nicht: eine Unterklasse muss es implementieren.</translation>
    </message>
</context>
</TS>
