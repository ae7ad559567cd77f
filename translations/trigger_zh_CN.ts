<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>voltarc::ui::TriggerPanelWidget</name>
    <message>
        <source>QC2.0/3.0 FCP/SCP AFC Class</source>
        <translation>QC2.0/3.0 FCP/SCP AFC Class</translation>
    </message>
    <message>
        <source>检测</source>
        <translation>检测</translation>
    </message>
    <message>
        <source>高通 QC2.0</source>
        <translation>高通 QC2.0</translation>
    </message>
    <message>
        <source>QC3.0</source>
        <translation>QC3.0</translation>
    </message>
    <message>
        <source>华为 FCP</source>
        <translation>华为 FCP</translation>
    </message>
    <message>
        <source>SCP</source>
        <translation>SCP</translation>
    </message>
    <message>
        <source>三星 AFC</source>
        <translation>三星 AFC</translation>
    </message>
    <message>
        <source>展讯SFCP</source>
        <translation>展讯SFCP</translation>
    </message>
    <message>
        <source>联发科MTK Class</source>
        <translation>联发科MTK Class</translation>
    </message>
    <message>
        <source>自动测试</source>
        <translation>自动测试</translation>
    </message>
    <message>
        <source>秒变化一次</source>
        <translation>秒变化一次</translation>
    </message>
    <message>
        <source>自动触发</source>
        <translation>自动触发</translation>
    </message>
    <message>
        <source>自动检测所有协议</source>
        <translation>自动检测所有协议</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>未选择协议</source>
        <translation>未选择协议</translation>
    </message>
    <message>
        <source>%1 被充电器拒绝</source>
        <translation>%1 被充电器拒绝</translation>
    </message>
    <message>
        <source>单次测试完成</source>
        <translation>单次测试完成</translation>
    </message>
    <message>
        <source>QC3.0无法实现,测试完成</source>
        <translation>QC3.0无法实现,测试完成</translation>
    </message>
    <message>
        <source>输入错误提示</source>
        <translation>输入错误提示</translation>
    </message>
    <message>
        <source>自动结束电流输入格式错误。请重新输入。</source>
        <translation>自动结束电流输入格式错误。请重新输入。</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <location filename="../core/trigger/trigger_panel.h"/>
        <source>应小于%1</source>
        <translation>应小于%1</translation>
    </message>
    <message>
        <location filename="../core/trigger/trigger_panel.h"/>
        <source>应大于%1</source>
        <translation>应大于%1</translation>
    </message>
</context>
</TS>
