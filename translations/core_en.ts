<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>FirmwareUpdate</name>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>设备名称:</source>
        <translation>Device name:</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>BOOT版本:</source>
        <translation>BOOT Version:</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: </source>
        <translation>Status: </translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>文件名:</source>
        <translation>File name: </translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>未找到文件!</source>
        <translation>File not found!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>无效文件!</source>
        <translation>Invalid file!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>读取数据失败的原因是:%1</source>
        <translation>Reading data failed, cause: %1</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>固件刷错导致黑屏
确认硬件是否为</source>
        <translation>Flashing the wrong firmware leaves the screen black.
Confirm that the hardware is </translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>温馨提示</source>
        <translation>Reminder</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>自动切换BOOT模式失败,请断开HID连接后,再按住菜单键连接直接强制进入BOOT模式!</source>
        <translation>Automatic switch to BOOT mode failed. Please disconnect the HID connection, then hold down the menu key while connecting to force BOOT mode!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>跳转失败</source>
        <translation>Switch failed</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>固件解密失败,文件已损坏或密钥不符!</source>
        <translation>Firmware decryption failed: the file is damaged or the key does not match!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>固件大于仪表的FLASH,未写入任何数据 (the image is larger than the meter&apos;s flash; nothing was written)</source>
        <translation>the image is larger than the meter&apos;s flash; nothing was written</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序校验中 ...</source>
        <translation>Status: Verifying the application ...</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序校验成功.</source>
        <translation>Status: Application verified.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source> 耗时：</source>
        <translation> Took: </translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序与文件校验相同,升级中断.</source>
        <translation>Status: The application already matches the file, update stopped.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序校验失败.</source>
        <translation>Status: Application verification failed.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 读取设备信息</source>
        <translation>Status: Reading device information</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 擦除FLASH ...</source>
        <translation>Status: Erasing FLASH ...</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 擦除FLASH失败</source>
        <translation>Status: FLASH erase failed</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 擦除FLASH完成</source>
        <translation>Status: FLASH erase finished</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序更新中 ...</source>
        <translation>Status: Updating the application ...</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序更新成功.</source>
        <translation>Status: Application updated.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序下载失败.</source>
        <translation>Status: Application download failed.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>应用程序可能已擦除,表停留在BOOT模式,请再次点击[升级固件]</source>
        <translation>The application may be erased: the meter stays in BOOT mode. Click [Downlod to the chip] again</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 通讯中断.</source>
        <translation>Status: Communication interrupted.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误代码1!</source>
        <translation>Error code 1!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误代码2!</source>
        <translation>Error code 2!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误代码3!</source>
        <translation>Error code 3!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误代码4!</source>
        <translation>Error code 4!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>大  小:</source>
        <translation>Size: </translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>刷机有风险,请再次确认是否准备好!</source>
        <translation>Flashing firmware is risky. Please make sure once more that you are ready!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>1.使用一条MicroUSB线公头连接到电脑,另一端连接到USB表的HID位置,断开其他任何端口连接.</source>
        <translation>1. Connect the HID port of the USB meter to the computer with a MicroUSB cable and disconnect every other port.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>2.建议按住菜单键再连接电脑直接跳转到刷机模式,显示屏会变黑,当主界面底部显示蓝色字符表示已经进入BOOT模式.</source>
        <translation>2. We recommend holding down the menu key while connecting to the computer to go straight to flashing mode: the screen goes black, and blue characters at the bottom of the main screen show that BOOT mode is active.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>3.点击[打开文件]加载bin文件,加载正确后会出现固件的版本信息.</source>
        <translation>3. Click [Open file] to load the bin file; once it has loaded correctly, the firmware&apos;s version information appears.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>4.点击[升级固件]把文件写设备.</source>
        <translation>4. Click [Downlod to the chip] to write the file to the meter.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>5.当出现以下情况,如下载过程中中断了操作或校验失败后必然造成无法正常启动,此时要按住菜单键连接电脑则强制进入BOOT模式再重试.</source>
        <translation>5. If the download was interrupted or the verification failed, the meter cannot start normally: hold down the menu key while connecting it to the computer to force BOOT mode, then try again.</translation>
    </message>
    <message>
        <location filename="../core/maint/update_check.h"/>
        <source>状态:通讯异常.</source>
        <translation>Status: Communication error.</translation>
    </message>
    <message>
        <location filename="../core/maint/update_check.h"/>
        <source>状态:检测到最新固件.</source>
        <translation>Status: Latest firmware found.</translation>
    </message>
</context>
<context>
    <name>PdRows</name>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>SRC|电源→SNK|终端</source>
        <translation>SRC|Source→SNK|Sink</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>SRC|电源←SNK|终端</source>
        <translation>SRC|Source←SNK|Sink</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>线缆插头→SRC|SNK</source>
        <translation>Cable plug→SRC|SNK</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>线缆插头←SRC|SNK</source>
        <translation>Cable plug←SRC|SNK</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>收到一个硬件复位信息</source>
        <translation>Hard Reset received</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>发送一个硬件复位信息</source>
        <translation>Hard Reset sent</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>接收端收到正确的数据并返回Good CRC</source>
        <translation>The receiver got the message intact and returned Good CRC</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>供电端接受请求</source>
        <translation>The source accepts the request</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>被拒绝</source>
        <translation>Rejected</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>供电端已调整到请求的供电能力规格上</source>
        <translation>The source has switched to the requested power</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>获取SRC供电数据</source>
        <translation>Get source power data</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>获取SNK供电数据</source>
        <translation>Get sink power data</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>询问当前终端电池电压</source>
        <translation>Ask the device&apos;s battery voltage</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC询问当前终端电池电压</source>
        <translation>VOOC: ask the device&apos;s battery voltage</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>询问适配器输出电压是否合适</source>
        <translation>Ask whether the adapter voltage fits</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC询问适配器输出电压是否合适</source>
        <translation>VOOC: ask whether the adapter voltage fits</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>询问终端当前支持的最大充电电流</source>
        <translation>Ask the device&apos;s maximum charge current</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC询问终端当前支持的最大充电电流</source>
        <translation>VOOC: ask the device&apos;s maximum charge current</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>请求快充</source>
        <translation>Fast charge request</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC请求终端快充标志</source>
        <translation>VOOC: request the device&apos;s fast charge flag</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>通知终端USB 接触不良，快充复位</source>
        <translation>Tell the device of a bad USB contact, fast charge reset</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC通知终端USB 接触不良，快充复位</source>
        <translation>VOOC: tell the device of a bad USB contact, fast charge reset</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>SN数据包</source>
        <translation>serial number packet</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>厂商名称数据包</source>
        <translation>vendor name packet</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>产品名称数据包</source>
        <translation>product name packet</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>适配器ID数据包</source>
        <translation>adapter ID packet</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>厂商VID数据包</source>
        <translation>vendor VID packet</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>固件版本数据包</source>
        <translation>firmware version packet</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>硬件版本数据包</source>
        <translation>hardware version packet</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>E-Marker数据线发来%1个自定义数据包</source>
        <translation>E-Marker cable sent %1 vendor data objects</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>向E-Marker数据线发送请求%1个数据包</source>
        <translation>Request sent to the E-Marker cable: %1 data objects</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>厂商自定义数据包</source>
        <translation>Vendor defined data objects</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>请求第%1个供电能力数据包</source>
        <translation>Request for power data object %1</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>请求 %1V/%2A</source>
        <translation>Request %1V/%2A</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>请求 %1V %2A</source>
        <translation>Request %1V %2A</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>厂商定义 VDM</source>
        <translation>Vendor defined VDM</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>收到%1个SOURCE_CAP供电能力数据包</source>
        <translation>Received %1 SOURCE_CAP power data objects</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>%1个SINK_CAP供电能力数据包</source>
        <translation>%1 SINK_CAP power data objects</translation>
    </message>
</context>
</TS>
