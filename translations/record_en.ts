<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>voltarc::ui::RecordingControlPanel</name>
    <message>
        <source>实时曲线参数设置</source>
        <translation>On-line data setting</translation>
    </message>
    <message>
        <source>第三条曲线</source>
        <translation>Third curves</translation>
    </message>
    <message>
        <source>功率</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>容量</source>
        <translation>Capacity</translation>
    </message>
    <message>
        <source>能量</source>
        <translation>Energy</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>每秒采样次数</source>
        <translation>SPS</translation>
    </message>
    <message>
        <source>波形显示类型</source>
        <translation>Wave type</translation>
    </message>
    <message>
        <source>动态</source>
        <translation>Dynamic</translation>
    </message>
    <message>
        <source>静态</source>
        <translation>Static</translation>
    </message>
    <message>
        <source>终止时间 H</source>
        <translation>End time &lt;100H</translation>
    </message>
    <message>
        <source>终止电压 &lt;9V</source>
        <translation>End voltage &lt;9V</translation>
    </message>
    <message>
        <source>终止电流 &lt;2A</source>
        <translation>End current &lt;2A</translation>
    </message>
    <message>
        <source>开启高刷新率</source>
        <translation>High refresh rate</translation>
    </message>
    <message>
        <source>电流绝对值(反向电流正常绘制)</source>
        <translation>Absolute value of current display</translation>
    </message>
    <message>
        <source>运行/暂停</source>
        <translation>Run Pause</translation>
    </message>
    <message>
        <source>状态:运行</source>
        <translation>Status: run</translation>
    </message>
    <message>
        <source>状态:暂停</source>
        <translation>Status: pause</translation>
    </message>
    <message>
        <source>结束记录</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>导出数据 *.csv *.osc</source>
        <translation>Export *.csv *.osc</translation>
    </message>
    <message>
        <source>导入数据 *.osc</source>
        <translation>Import *.osc</translation>
    </message>
    <message>
        <source>保存图片 *.png</source>
        <translation>Image *.png</translation>
    </message>
</context>
<context>
    <name>voltarc::ui::CurvePageView</name>
    <message>
        <source>时间(Time)</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>安培(Amp)</source>
        <translation>Amp</translation>
    </message>
    <message>
        <source>PD标记</source>
        <translation>PD markers</translation>
    </message>
</context>
<context>
    <name>voltarc::ui::RecordingFiles</name>
    <message>
        <source>osc文件(*.osc);;所有文件(*.*)</source>
        <translation>Recording files (*.osc);;All files (*.*)</translation>
    </message>
</context>
</TS>
