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
</context>
</TS>
