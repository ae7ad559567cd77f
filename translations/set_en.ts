<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>SettingsDialog</name>
    <message>
        <source>软件设置</source>
        <translation>App Settings</translation>
    </message>
    <message>
        <source>文件保存路径</source>
        <translation>File save path</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>曲 线 标 题</source>
        <translation>Curve title</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>电压</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>背景</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>网格</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>边框</source>
        <translation>Border</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>绘线样式</source>
        <translation>Line style</translation>
    </message>
    <message>
        <source>样式(V)</source>
        <translation>Style(V)</translation>
    </message>
    <message>
        <source>样式(A)</source>
        <translation>Style(A)</translation>
    </message>
    <message>
        <source>线宽(V)</source>
        <translation>Width(V)</translation>
    </message>
    <message>
        <source>线宽(A)</source>
        <translation>Width(A)</translation>
    </message>
    <message>
        <source>绘图时请使用默认样式,会影响绘图性能</source>
        <translation>Use the default style while plotting; other styles slow plotting down</translation>
    </message>
    <message>
        <source>截图</source>
        <translation>Snapshot</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
</context>
</TS>
