<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>FirmwareUpdate</name>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>设备名称:</source>
        <translation>设备名称:</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>BOOT版本:</source>
        <translation>BOOT版本:</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: </source>
        <translation>状态: </translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>文件名:</source>
        <translation>文件名:</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>未找到文件!</source>
        <translation>未找到文件!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>无效文件!</source>
        <translation>无效文件!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>读取数据失败的原因是:%1</source>
        <translation>读取数据失败的原因是:%1</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>固件刷错导致黑屏
确认硬件是否为</source>
        <translation>固件刷错导致黑屏
确认硬件是否为</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>温馨提示</source>
        <translation>温馨提示</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>自动切换BOOT模式失败,请断开HID连接后,再按住菜单键连接直接强制进入BOOT模式!</source>
        <translation>自动切换BOOT模式失败,请断开HID连接后,再按住菜单键连接直接强制进入BOOT模式!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>跳转失败</source>
        <translation>跳转失败</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>固件解密失败,文件已损坏或密钥不符!</source>
        <translation>固件解密失败,文件已损坏或密钥不符!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>固件大于仪表的FLASH,未写入任何数据 (the image is larger than the meter&apos;s flash; nothing was written)</source>
        <translation>固件大于仪表的FLASH,未写入任何数据 (the image is larger than the meter&apos;s flash; nothing was written)</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误提示</source>
        <translation>错误提示</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序校验中 ...</source>
        <translation>状态: 应用程序校验中 ...</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序校验成功.</source>
        <translation>状态: 应用程序校验成功.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source> 耗时：</source>
        <translation> 耗时：</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序与文件校验相同,升级中断.</source>
        <translation>状态: 应用程序与文件校验相同,升级中断.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序校验失败.</source>
        <translation>状态: 应用程序校验失败.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 读取设备信息</source>
        <translation>状态: 读取设备信息</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 擦除FLASH ...</source>
        <translation>状态: 擦除FLASH ...</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 擦除FLASH失败</source>
        <translation>状态: 擦除FLASH失败</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 擦除FLASH完成</source>
        <translation>状态: 擦除FLASH完成</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序更新中 ...</source>
        <translation>状态: 应用程序更新中 ...</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序更新成功.</source>
        <translation>状态: 应用程序更新成功.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序下载失败.</source>
        <translation>状态: 应用程序下载失败.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>应用程序可能已擦除,表停留在BOOT模式,请再次点击[升级固件]</source>
        <translation>应用程序可能已擦除,表停留在BOOT模式,请再次点击[升级固件]</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 通讯中断.</source>
        <translation>状态: 通讯中断.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误代码1!</source>
        <translation>错误代码1!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误代码2!</source>
        <translation>错误代码2!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误代码3!</source>
        <translation>错误代码3!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误代码4!</source>
        <translation>错误代码4!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>大  小:</source>
        <translation>大  小:</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>刷机有风险,请再次确认是否准备好!</source>
        <translation>刷机有风险,请再次确认是否准备好!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>1.使用一条MicroUSB线公头连接到电脑,另一端连接到USB表的HID位置,断开其他任何端口连接.</source>
        <translation>1.使用一条MicroUSB线公头连接到电脑,另一端连接到USB表的HID位置,断开其他任何端口连接.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>2.建议按住菜单键再连接电脑直接跳转到刷机模式,显示屏会变黑,当主界面底部显示蓝色字符表示已经进入BOOT模式.</source>
        <translation>2.建议按住菜单键再连接电脑直接跳转到刷机模式,显示屏会变黑,当主界面底部显示蓝色字符表示已经进入BOOT模式.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>3.点击[打开文件]加载bin文件,加载正确后会出现固件的版本信息.</source>
        <translation>3.点击[打开文件]加载bin文件,加载正确后会出现固件的版本信息.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>4.点击[升级固件]把文件写设备.</source>
        <translation>4.点击[升级固件]把文件写设备.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>5.当出现以下情况,如下载过程中中断了操作或校验失败后必然造成无法正常启动,此时要按住菜单键连接电脑则强制进入BOOT模式再重试.</source>
        <translation>5.当出现以下情况,如下载过程中中断了操作或校验失败后必然造成无法正常启动,此时要按住菜单键连接电脑则强制进入BOOT模式再重试.</translation>
    </message>
    <message>
        <location filename="../core/maint/update_check.h"/>
        <source>状态:通讯异常.</source>
        <translation>状态:通讯异常.</translation>
    </message>
    <message>
        <location filename="../core/maint/update_check.h"/>
        <source>状态:检测到最新固件.</source>
        <translation>状态:检测到最新固件.</translation>
    </message>
</context>
<context>
    <name>PdRows</name>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>SRC|电源→SNK|终端</source>
        <translation>SRC|电源→SNK|终端</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>SRC|电源←SNK|终端</source>
        <translation>SRC|电源←SNK|终端</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>线缆插头→SRC|SNK</source>
        <translation>线缆插头→SRC|SNK</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>线缆插头←SRC|SNK</source>
        <translation>线缆插头←SRC|SNK</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>收到一个硬件复位信息</source>
        <translation>收到一个硬件复位信息</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>发送一个硬件复位信息</source>
        <translation>发送一个硬件复位信息</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>接收端收到正确的数据并返回Good CRC</source>
        <translation>接收端收到正确的数据并返回Good CRC</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>供电端接受请求</source>
        <translation>供电端接受请求</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>被拒绝</source>
        <translation>被拒绝</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>供电端已调整到请求的供电能力规格上</source>
        <translation>供电端已调整到请求的供电能力规格上</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>获取SRC供电数据</source>
        <translation>获取SRC供电数据</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>获取SNK供电数据</source>
        <translation>获取SNK供电数据</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>询问当前终端电池电压</source>
        <translation>询问当前终端电池电压</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC询问当前终端电池电压</source>
        <translation>VOOC询问当前终端电池电压</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>询问适配器输出电压是否合适</source>
        <translation>询问适配器输出电压是否合适</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC询问适配器输出电压是否合适</source>
        <translation>VOOC询问适配器输出电压是否合适</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>询问终端当前支持的最大充电电流</source>
        <translation>询问终端当前支持的最大充电电流</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC询问终端当前支持的最大充电电流</source>
        <translation>VOOC询问终端当前支持的最大充电电流</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>请求快充</source>
        <translation>请求快充</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC请求终端快充标志</source>
        <translation>VOOC请求终端快充标志</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>通知终端USB 接触不良，快充复位</source>
        <translation>通知终端USB 接触不良，快充复位</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC通知终端USB 接触不良，快充复位</source>
        <translation>VOOC通知终端USB 接触不良，快充复位</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>SN数据包</source>
        <translation>SN数据包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>厂商名称数据包</source>
        <translation>厂商名称数据包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>产品名称数据包</source>
        <translation>产品名称数据包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>适配器ID数据包</source>
        <translation>适配器ID数据包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>厂商VID数据包</source>
        <translation>厂商VID数据包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>固件版本数据包</source>
        <translation>固件版本数据包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>硬件版本数据包</source>
        <translation>硬件版本数据包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>E-Marker数据线发来%1个自定义数据包</source>
        <translation>E-Marker数据线发来%1个自定义数据包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>向E-Marker数据线发送请求%1个数据包</source>
        <translation>向E-Marker数据线发送请求%1个数据包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>厂商自定义数据包</source>
        <translation>厂商自定义数据包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>请求第%1个供电能力数据包</source>
        <translation>请求第%1个供电能力数据包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>请求 %1V/%2A</source>
        <translation>请求 %1V/%2A</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>请求 %1V %2A</source>
        <translation>请求 %1V %2A</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>厂商定义 VDM</source>
        <translation>厂商定义 VDM</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>收到%1个SOURCE_CAP供电能力数据包</source>
        <translation>收到%1个SOURCE_CAP供电能力数据包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>%1个SINK_CAP供电能力数据包</source>
        <translation>%1个SINK_CAP供电能力数据包</translation>
    </message>
</context>
</TS>
