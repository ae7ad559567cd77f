<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="zh_CN">
<context>
    <name>PdAnalyserWindow</name>
    <message>
        <source>PD 协议分析仪</source>
        <translation>PD 協議分析儀</translation>
    </message>
    <message>
        <source>USB-C CC线工作状态</source>
        <translation>USB-C CC線工作狀態</translation>
    </message>
    <message>
        <source>闲置 Idle</source>
        <translation>閒置 Idle</translation>
    </message>
    <message>
        <source>触发 Sniffer</source>
        <translation>觸發 Sniffer</translation>
    </message>
    <message>
        <source>监听 Monitor</source>
        <translation>監聽 Monitor</translation>
    </message>
    <message>
        <source>测线 E-Marker</source>
        <translation>測線 E-Marker</translation>
    </message>
    <message>
        <source>隐藏Good CRC消息</source>
        <translation>隱藏Good CRC消息</translation>
    </message>
    <message>
        <source>清空 Clear</source>
        <translation>清空 Clear</translation>
    </message>
    <message>
        <source>导出 Export</source>
        <translation>導出 Export</translation>
    </message>
    <message>
        <source>导入 Import</source>
        <translation>導入 Import</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>PDO 列表</source>
        <translation>PDO 列表</translation>
    </message>
    <message>
        <source>PPS QC4+触发</source>
        <translation>PPS QC4+觸發</translation>
    </message>
    <message>
        <source>自动测试</source>
        <translation>自動測試</translation>
    </message>
    <message>
        <source>Edit VDM</source>
        <translation>Edit VDM</translation>
    </message>
    <message>
        <source>data文件(*.data)</source>
        <translation>data文件(*.data)</translation>
    </message>
    <message>
        <source>所有文件(*.*)</source>
        <translation>所有文件(*.*)</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>序號</translation>
    </message>
    <message>
        <source>信息端口</source>
        <translation>信息端口</translation>
    </message>
    <message>
        <source>信息类型</source>
        <translation>信息類型</translation>
    </message>
    <message>
        <source>信息描述</source>
        <translation>信息描述</translation>
    </message>
    <message>
        <source>电源信息</source>
        <translation>電源信息</translation>
    </message>
    <message>
        <source>时间戳</source>
        <translation>時間戳</translation>
    </message>
    <message>
        <source>Msg ID</source>
        <translation>Msg ID</translation>
    </message>
    <message>
        <source>监控模式用来测试第三方有TYPE-C同时具备PD通讯能力的设备,如Mac Book,手机,对于QX572需要使用两根数据线.</source>
        <translation>監控模式用來測試第三方有TYPE-C同時具備PD通訊能力的設備,如Mac Book,手機,對於QX572需要使用兩根數據線.</translation>
    </message>
    <message>
        <source>当测试超过3A的电流还需要配带有Emarker电子标签(5A)的数据线.			     其次,不支持正反插,无法正常通讯时翻转一个插头请检查表端两个接口的CC1是否配对</source>
        <translation>當測試超過3A的電流還需要配帶有Emarker電子標簽(5A)的數據線. 其次,不支持正反插,無法正常通訊時翻轉一個插頭請檢查表端兩個接口的CC1是否配對</translation>
    </message>
    <message>
        <source>部分数据线第二次点击Emarker按钮读不到数据时,请切换至监控模式再切换至测线</source>
        <translation>部分數據線第二次點擊Emarker按鈕讀不到數據時,請切換至監控模式再切換至測線</translation>
    </message>
    <message>
        <source>双击PDO列表内容进行请求</source>
        <translation>雙擊PDO列表內容進行請求</translation>
    </message>
    <message>
        <source>文件已保存在下面位置</source>
        <translation>文件已保存在下面位置</translation>
    </message>
    <message>
        <source>保存路径为空!请检查[设置]对话框中的文件保存路径是否设置了</source>
        <translation>保存路徑為空!請檢查[設置]對話框中的文件保存路徑是否設置了</translation>
    </message>
    <message>
        <source>没有文件!</source>
        <translation>沒有文件!</translation>
    </message>
    <message>
        <source>无效文件!</source>
        <translation>無效文件!</translation>
    </message>
</context>
</TS>
