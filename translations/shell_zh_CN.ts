<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>关于 VOLTARC</source>
        <translation>关于 VOLTARC</translation>
    </message>
    <message>
        <source>VOLTARC USB仪表上位机</source>
        <translation>VOLTARC USB仪表上位机</translation>
    </message>
</context>
<context>
    <name>CDashboardDlg</name>
    <message>
        <source>仪表核温:</source>
        <translation>仪表核温:</translation>
    </message>
    <message>
        <source>协议预测:</source>
        <translation>协议预测:</translation>
    </message>
</context>
<context>
    <name>CMeterDeskDlg</name>
    <message>
        <source>关于 VOLTARC(&amp;A)...</source>
        <translation>关于 VOLTARC(&amp;A)...</translation>
    </message>
    <message>
        <source>软件设置</source>
        <translation>软件设置</translation>
    </message>
    <message>
        <source>仪表设置</source>
        <translation>仪表设置</translation>
    </message>
    <message>
        <source>仪表校准</source>
        <translation>仪表校准</translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation>固件升级</translation>
    </message>
    <message>
        <source>PD</source>
        <translation>PD</translation>
    </message>
    <message>
        <source>曲线图</source>
        <translation>曲线图</translation>
    </message>
    <message>
        <source>设备连接状态:</source>
        <translation>设备连接状态:</translation>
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
