<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>voltarc::ui::TriggerPanelWidget</name>
    <message>
        <source>QC2.0/3.0 FCP/SCP AFC Class</source>
        <translation>QC2.0/3.0 FCP/SCP AFC Class</translation>
    </message>
    <message>
        <source>检测</source>
        <translation>Detect</translation>
    </message>
    <message>
        <source>高通 QC2.0</source>
        <translation>Qualcomm QC2.0</translation>
    </message>
    <message>
        <source>QC3.0</source>
        <translation>QC3.0</translation>
    </message>
    <message>
        <source>华为 FCP</source>
        <translation>Huawei FCP</translation>
    </message>
    <message>
        <source>SCP</source>
        <translation>SCP</translation>
    </message>
    <message>
        <source>三星 AFC</source>
        <translation>Samsung AFC</translation>
    </message>
    <message>
        <source>展讯SFCP</source>
        <translation>Spreadtrum SFCP</translation>
    </message>
    <message>
        <source>联发科MTK Class</source>
        <translation>MediaTek MTK Class</translation>
    </message>
    <message>
        <source>自动测试</source>
        <translation>Auto test</translation>
    </message>
    <message>
        <source>秒变化一次</source>
        <translation>s per step</translation>
    </message>
    <message>
        <source>自动触发</source>
        <translation>Auto trigger</translation>
    </message>
    <message>
        <source>自动检测所有协议</source>
        <translation>Detect all protocols</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>未选择协议</source>
        <translation>No protocol selected</translation>
    </message>
    <message>
        <source>%1 被充电器拒绝</source>
        <translation>%1 refused by the charger</translation>
    </message>
    <message>
        <source>单次测试完成</source>
        <translation>Single test finished</translation>
    </message>
    <message>
        <source>QC3.0无法实现,测试完成</source>
        <translation>QC3.0 cannot do this, test finished</translation>
    </message>
    <message>
        <source>输入错误提示</source>
        <translation>Input error</translation>
    </message>
    <message>
        <source>自动结束电流输入格式错误。请重新输入。</source>
        <translation>Input format error. Please enter again.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <location filename="../core/trigger/trigger_panel.h"/>
        <source>应小于%1</source>
        <translation>Must be less than %1</translation>
    </message>
    <message>
        <location filename="../core/trigger/trigger_panel.h"/>
        <source>应大于%1</source>
        <translation>Must be greater than %1</translation>
    </message>
</context>
</TS>
