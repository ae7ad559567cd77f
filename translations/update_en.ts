<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>FirmwareUpdateDialog</name>
    <message>
        <source>固件升级</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>设备名称:</source>
        <translation>Device name:</translation>
    </message>
    <message>
        <source>BOOT版本:</source>
        <translation>BOOT Version:</translation>
    </message>
    <message>
        <source>状态:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>升级固件</source>
        <translation>Downlod to the chip</translation>
    </message>
    <message>
        <source>本地升级</source>
        <translation>locall</translation>
    </message>
    <message>
        <source>联网升级</source>
        <translation>network</translation>
    </message>
    <message>
        <source>检测最新固件</source>
        <translation>check</translation>
    </message>
    <message>
        <source>升级到最新</source>
        <translation>upgrade</translation>
    </message>
    <message>
        <source>程序启动时提示自动升级</source>
        <translation>Automatic check upgrade package</translation>
    </message>
</context>
</TS>
