<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>PdAnalyserWindow</name>
    <message>
        <source>PD 协议分析仪</source>
        <translation>PD Protocol Analyzer</translation>
    </message>
    <message>
        <source>USB-C CC线工作状态</source>
        <translation>USB-C CC line working state</translation>
    </message>
    <message>
        <source>闲置 Idle</source>
        <translation>Idle</translation>
    </message>
    <message>
        <source>触发 Sniffer</source>
        <translation>Sniffer</translation>
    </message>
    <message>
        <source>监听 Monitor</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>测线 E-Marker</source>
        <translation>E-Marker</translation>
    </message>
    <message>
        <source>隐藏Good CRC消息</source>
        <translation>Hide GoodCRC messages</translation>
    </message>
    <message>
        <source>清空 Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>导出 Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>导入 Import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>PDO 列表</source>
        <translation>PDO list</translation>
    </message>
    <message>
        <source>PPS QC4+触发</source>
        <translation>PPS QC4+ trigger</translation>
    </message>
    <message>
        <source>自动测试</source>
        <translation>Auto test</translation>
    </message>
    <message>
        <source>Edit VDM</source>
        <translation>Edit VDM</translation>
    </message>
    <message>
        <source>data文件(*.data)</source>
        <translation>data files (*.data)</translation>
    </message>
    <message>
        <source>所有文件(*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>信息端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>信息类型</source>
        <translation>Message type</translation>
    </message>
    <message>
        <source>信息描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>电源信息</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>时间戳</source>
        <translation>Time stamp</translation>
    </message>
    <message>
        <source>Msg ID</source>
        <translation>Msg ID</translation>
    </message>
    <message>
        <source>监控模式用来测试第三方有TYPE-C同时具备PD通讯能力的设备,如Mac Book,手机,对于QX572需要使用两根数据线.</source>
        <translation>Monitor mode tests other makers' Type-C devices that also speak PD, such as a MacBook or a phone; the QX572 needs two data cables.</translation>
    </message>
    <message>
        <source>当测试超过3A的电流还需要配带有Emarker电子标签(5A)的数据线.			     其次,不支持正反插,无法正常通讯时翻转一个插头请检查表端两个接口的CC1是否配对</source>
        <translation>Currents above 3 A also need a cable with an E-Marker (5 A). Plug orientation is not handled: if nothing is received, flip one plug and check that the CC1 pins of both meter ports are paired.</translation>
    </message>
    <message>
        <source>部分数据线第二次点击Emarker按钮读不到数据时,请切换至监控模式再切换至测线</source>
        <translation>If some cables return nothing on a second click of E-Marker, switch to Monitor and back to E-Marker.</translation>
    </message>
    <message>
        <source>双击PDO列表内容进行请求</source>
        <translation>Double-click an entry of the PDO list to request it</translation>
    </message>
    <message>
        <source>文件已保存在下面位置</source>
        <translation>The file was saved here:</translation>
    </message>
    <message>
        <source>保存路径为空!请检查[设置]对话框中的文件保存路径是否设置了</source>
        <translation>The save path is empty! Check the file save path in the Settings dialog.</translation>
    </message>
    <message>
        <source>没有文件!</source>
        <translation>No file!</translation>
    </message>
    <message>
        <source>无效文件!</source>
        <translation>Invalid file!</translation>
    </message>
</context>
</TS>
