<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="zh_CN">
<context>
    <name>voltarc::ui::RecordingControlPanel</name>
    <message>
        <source>实时曲线参数设置</source>
        <translation>實時曲線參數設置</translation>
    </message>
    <message>
        <source>第三条曲线</source>
        <translation>第三條曲線</translation>
    </message>
    <message>
        <source>功率</source>
        <translation>功率</translation>
    </message>
    <message>
        <source>容量</source>
        <translation>容量</translation>
    </message>
    <message>
        <source>能量</source>
        <translation>能量</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>溫度</translation>
    </message>
    <message>
        <source>每秒采样次数</source>
        <translation>每秒採樣次數</translation>
    </message>
    <message>
        <source>波形显示类型</source>
        <translation>波形顯示類型</translation>
    </message>
    <message>
        <source>动态</source>
        <translation>動態</translation>
    </message>
    <message>
        <source>静态</source>
        <translation>靜態</translation>
    </message>
    <message>
        <source>终止时间 H</source>
        <translation>終止時間 H</translation>
    </message>
    <message>
        <source>终止电压 &lt;9V</source>
        <translation>終止電壓 &lt;9V</translation>
    </message>
    <message>
        <source>终止电流 &lt;2A</source>
        <translation>終止電流 &lt;2A</translation>
    </message>
    <message>
        <source>开启高刷新率</source>
        <translation>開啟高刷新率</translation>
    </message>
    <message>
        <source>电流绝对值(反向电流正常绘制)</source>
        <translation>電流絕對值(反向電流正常繪製)</translation>
    </message>
    <message>
        <source>运行/暂停</source>
        <translation>運行/暫停</translation>
    </message>
    <message>
        <source>状态:运行</source>
        <translation>狀態:運行</translation>
    </message>
    <message>
        <source>状态:暂停</source>
        <translation>狀態:暫停</translation>
    </message>
    <message>
        <source>结束记录</source>
        <translation>結束記錄</translation>
    </message>
    <message>
        <source>导出数据 *.csv *.osc</source>
        <translation>導出數據 *.csv *.osc</translation>
    </message>
    <message>
        <source>导入数据 *.osc</source>
        <translation>導入數據 *.osc</translation>
    </message>
    <message>
        <source>保存图片 *.png</source>
        <translation>保存圖片 *.png</translation>
    </message>
</context>
<context>
    <name>voltarc::ui::CurvePageView</name>
    <message>
        <source>时间(Time)</source>
        <translation>時間(Time)</translation>
    </message>
    <message>
        <source>安培(Amp)</source>
        <translation>安培(Amp)</translation>
    </message>
    <message>
        <source>PD标记</source>
        <translation>PD標記</translation>
    </message>
</context>
<context>
    <name>voltarc::ui::RecordingFiles</name>
    <message>
        <source>osc文件(*.osc);;所有文件(*.*)</source>
        <translation>osc檔案(*.osc);;所有檔案(*.*)</translation>
    </message>
</context>
</TS>
