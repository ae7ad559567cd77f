<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>AboutDialog</name>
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
    <name>DashboardWidget</name>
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
    <name>MainWindow</name>
    <message>
        <source>未找到仪表: 请插上仪表, 插上后会自动连接; 没有仪表时可用 voltarc --simulate 启动模拟仪表</source>
        <translation>未找到仪表: 请插上仪表, 插上后会自动连接; 没有仪表时可用 voltarc --simulate 启动模拟仪表</translation>
    </message>
    <message>
        <source>选择仪表(&amp;M)...</source>
        <translation>选择仪表(&amp;M)...</translation>
    </message>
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
    <message>
        <source>已连接</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>控制板</source>
        <translation>控制板</translation>
    </message>
    <message>
        <source>测试工具</source>
        <translation>测试工具</translation>
    </message>
    <message>
        <source>状态:</source>
        <translation>状态:</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>错误提示</source>
        <translation>错误提示</translation>
    </message>
</context>
<context>
    <name>CoreText</name>
    <message>
        <source>zh_CN</source>
        <extracomment>The language of this translation: zh_CN, zh_TW or en. Selects the texts that the core builds.</extracomment>
        <translation>zh_CN</translation>
    </message>
</context>
<context>
    <name>MeterChooser</name>
    <message>
        <source>选择仪表</source>
        <translation>选择仪表</translation>
    </message>
    <message>
        <source>连接了多台仪表, 请选择要使用的一台:</source>
        <translation>连接了多台仪表, 请选择要使用的一台:</translation>
    </message>
    <message>
        <source>升级模式</source>
        <translation>升级模式</translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>设置无法保存到 %1: %2</source>
        <translation>设置无法保存到 %1: %2</translation>
    </message>
</context>
<context>
    <name>MeterLink</name>
    <message>
        <source>无法打开 %1 上的仪表: 没有权限, 虽然已安装 %2; 请重新插拔仪表 (或运行 &apos;sudo udevadm trigger&apos;)</source>
        <translation>无法打开 %1 上的仪表: 没有权限, 虽然已安装 %2; 请重新插拔仪表 (或运行 &apos;sudo udevadm trigger&apos;)</translation>
    </message>
    <message>
        <source>无法打开 %1 上的仪表: 没有权限; 请安装 packaging/99-voltarc.rules (见 README)</source>
        <translation>无法打开 %1 上的仪表: 没有权限; 请安装 packaging/99-voltarc.rules (见 README)</translation>
    </message>
</context>
</TS>
