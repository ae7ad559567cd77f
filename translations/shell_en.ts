<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AboutDialog</name>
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
    <name>DashboardWidget</name>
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
    <name>MainWindow</name>
    <message>
        <source>未找到仪表: 请插上仪表, 插上后会自动连接; 没有仪表时可用 voltarc --simulate 启动模拟仪表</source>
        <translation>no meter found: plug it in and it connects by itself; without a meter, voltarc --simulate starts the simulated one</translation>
    </message>
    <message>
        <source>选择仪表(&amp;M)...</source>
        <translation>Choose &amp;meter...</translation>
    </message>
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
        <translation>Blog</translation>
    </message>
    <message>
        <source>点击下载最新固件及应用软件</source>
        <translation>Download the latest firmware and software</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>控制板</source>
        <translation>Control panel</translation>
    </message>
    <message>
        <source>测试工具</source>
        <translation>Test tools</translation>
    </message>
    <message>
        <source>状态:</source>
        <translation>Status:</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>错误提示</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>CoreText</name>
    <message>
        <source>zh_CN</source>
        <extracomment>The language of this translation: zh_CN, zh_TW or en. Selects the texts that the core builds.</extracomment>
        <translation>en</translation>
    </message>
</context>
<context>
    <name>MeterChooser</name>
    <message>
        <source>选择仪表</source>
        <translation>Choose a meter</translation>
    </message>
    <message>
        <source>连接了多台仪表, 请选择要使用的一台:</source>
        <translation>Several meters are connected; choose the one to use:</translation>
    </message>
    <message>
        <source>升级模式</source>
        <translation>bootloader</translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>设置无法保存到 %1: %2</source>
        <translation>The settings could not be saved to %1: %2</translation>
    </message>
</context>
<context>
    <name>MeterLink</name>
    <message>
        <source>无法打开 %1 上的仪表: 没有权限, 虽然已安装 %2; 请重新插拔仪表 (或运行 &apos;sudo udevadm trigger&apos;)</source>
        <translation>the meter at %1 cannot be opened: permission denied although %2 is installed; re-plug the meter (or run &apos;sudo udevadm trigger&apos;) from a session at the seat</translation>
    </message>
    <message>
        <source>无法打开 %1 上的仪表: 没有权限; 请安装 packaging/99-voltarc.rules (见 README)</source>
        <translation>the meter at %1 cannot be opened: permission denied; install packaging/99-voltarc.rules (see README)</translation>
    </message>
</context>
</TS>
