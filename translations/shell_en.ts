<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>关于 VOLTARC</source>
        <translation>About VOLTARC</translation>
    </message>
    <message>
        <source>VOLTARC USB仪表上位机</source>
        <translation>VOLTARC USB meter host program</translation>
    </message>
</context>
<context>
    <name>CDashboardDlg</name>
    <message>
        <source>仪表核温:</source>
        <translation>core temp</translation>
    </message>
    <message>
        <source>协议预测:</source>
        <translation>Protocol:</translation>
    </message>
</context>
<context>
    <name>CMeterDeskDlg</name>
    <message>
        <source>关于 VOLTARC(&amp;A)...</source>
        <translation>about VOLTARC(&amp;A)...</translation>
    </message>
    <message>
        <source>软件设置</source>
        <translation>App Seting</translation>
    </message>
    <message>
        <source>仪表设置</source>
        <translation>Meter &#xd;Seting</translation>
    </message>
    <message>
        <source>仪表校准</source>
        <translation>Meter Calibration</translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>PD</source>
        <translation>Power Delivery</translation>
    </message>
    <message>
        <source>曲线图</source>
        <translation>Graph</translation>
    </message>
    <message>
        <source>设备连接状态:</source>
        <translation>Device status:</translation>
    </message>
    <message>
        <source>博客 blog</source>
        <translation>博客 blog</translation>
    </message>
    <message>
        <source>点击下载最新固件及应用软件</source>
        <translation>点击下载最新固件及应用软件</translation>
    </message>
</context>
</TS>
