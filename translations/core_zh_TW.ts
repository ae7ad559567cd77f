<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="zh_CN">
<context>
    <name>FirmwareUpdate</name>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>设备名称:</source>
        <translation>設備名稱:</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>BOOT版本:</source>
        <translation>BOOT版本:</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: </source>
        <translation>狀態: </translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>文件名:</source>
        <translation>檔案名稱:</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>未找到文件!</source>
        <translation>找不到檔案!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>无效文件!</source>
        <translation>無效檔案!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>读取数据失败的原因是:%1</source>
        <translation>讀取資料失敗的原因是:%1</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>固件刷错导致黑屏
确认硬件是否为</source>
        <translation>韌體刷錯導致黑屏
確認硬體是否為</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>温馨提示</source>
        <translation>溫馨提示</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>自动切换BOOT模式失败,请断开HID连接后,再按住菜单键连接直接强制进入BOOT模式!</source>
        <translation>自動切換BOOT模式失敗,請斷開HID連線後,再按住選單鍵連接,直接強制進入BOOT模式!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>跳转失败</source>
        <translation>跳轉失敗</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>固件解密失败,文件已损坏或密钥不符!</source>
        <translation>韌體解密失敗,檔案已損壞或金鑰不符!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>固件大于仪表的FLASH,未写入任何数据 (the image is larger than the meter&apos;s flash; nothing was written)</source>
        <translation>韌體大於儀表的FLASH,未寫入任何資料 (the image is larger than the meter&apos;s flash; nothing was written)</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误提示</source>
        <translation>錯誤提示</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序校验中 ...</source>
        <translation>狀態: 應用程式校驗中 ...</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序校验成功.</source>
        <translation>狀態: 應用程式校驗成功.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source> 耗时：</source>
        <translation> 耗時：</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序与文件校验相同,升级中断.</source>
        <translation>狀態: 應用程式與檔案校驗相同,升級中斷.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序校验失败.</source>
        <translation>狀態: 應用程式校驗失敗.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 读取设备信息</source>
        <translation>狀態: 讀取設備資訊</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 擦除FLASH ...</source>
        <translation>狀態: 抹除FLASH ...</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 擦除FLASH失败</source>
        <translation>狀態: 抹除FLASH失敗</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 擦除FLASH完成</source>
        <translation>狀態: 抹除FLASH完成</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序更新中 ...</source>
        <translation>狀態: 應用程式更新中 ...</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序更新成功.</source>
        <translation>狀態: 應用程式更新成功.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 应用程序下载失败.</source>
        <translation>狀態: 應用程式下載失敗.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>应用程序可能已擦除,表停留在BOOT模式,请再次点击[升级固件]</source>
        <translation>應用程式可能已抹除,表停留在BOOT模式,請再次點選[升級韌體]</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>状态: 通讯中断.</source>
        <translation>狀態: 通訊中斷.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误代码1!</source>
        <translation>錯誤代碼1!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误代码2!</source>
        <translation>錯誤代碼2!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误代码3!</source>
        <translation>錯誤代碼3!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>错误代码4!</source>
        <translation>錯誤代碼4!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>大  小:</source>
        <translation>大  小:</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>刷机有风险,请再次确认是否准备好!</source>
        <translation>刷機有風險,請再次確認是否準備好!</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>1.使用一条MicroUSB线公头连接到电脑,另一端连接到USB表的HID位置,断开其他任何端口连接.</source>
        <translation>1.使用一條MicroUSB線公頭連接到電腦,另一端連接到USB表的HID位置,斷開其他任何連接埠的連線.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>2.建议按住菜单键再连接电脑直接跳转到刷机模式,显示屏会变黑,当主界面底部显示蓝色字符表示已经进入BOOT模式.</source>
        <translation>2.建議按住選單鍵再連接電腦,直接跳轉到刷機模式,螢幕會變黑,當主畫面底部顯示藍色字元表示已經進入BOOT模式.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>3.点击[打开文件]加载bin文件,加载正确后会出现固件的版本信息.</source>
        <translation>3.點選[打開檔案]載入bin檔案,載入正確後會出現韌體的版本資訊.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>4.点击[升级固件]把文件写设备.</source>
        <translation>4.點選[升級韌體]把檔案寫入設備.</translation>
    </message>
    <message>
        <location filename="../core/maint/firmware_update.h"/>
        <source>5.当出现以下情况,如下载过程中中断了操作或校验失败后必然造成无法正常启动,此时要按住菜单键连接电脑则强制进入BOOT模式再重试.</source>
        <translation>5.當出現以下情況,如下載過程中中斷了操作或校驗失敗後,必然造成無法正常啟動,此時要按住選單鍵連接電腦,強制進入BOOT模式再重試.</translation>
    </message>
    <message>
        <location filename="../core/maint/update_check.h"/>
        <source>状态:通讯异常.</source>
        <translation>狀態:通訊異常.</translation>
    </message>
    <message>
        <location filename="../core/maint/update_check.h"/>
        <source>状态:检测到最新固件.</source>
        <translation>狀態:檢測到最新韌體.</translation>
    </message>
    <message>
        <location filename="../core/maint/update_check.h"/>
        <source>发现新固件 是否更新?
Find new firmware,whether to update?%1</source>
        <translation>發現新韌體 是否更新?
Find new firmware,whether to update?%1</translation>
    </message>
</context>
<context>
    <name>PdRows</name>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>SRC|电源→SNK|终端</source>
        <translation>SRC|電源→SNK|終端</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>SRC|电源←SNK|终端</source>
        <translation>SRC|電源←SNK|終端</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>线缆插头→SRC|SNK</source>
        <translation>纜線插頭→SRC|SNK</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>线缆插头←SRC|SNK</source>
        <translation>纜線插頭←SRC|SNK</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>收到一个硬件复位信息</source>
        <translation>收到一個硬體重設訊息</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>发送一个硬件复位信息</source>
        <translation>傳送一個硬體重設訊息</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>接收端收到正确的数据并返回Good CRC</source>
        <translation>接收端收到正確的資料並回傳Good CRC</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>供电端接受请求</source>
        <translation>供電端接受請求</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>被拒绝</source>
        <translation>被拒絕</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>供电端已调整到请求的供电能力规格上</source>
        <translation>供電端已調整到請求的供電能力規格</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>获取SRC供电数据</source>
        <translation>取得SRC供電資料</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>获取SNK供电数据</source>
        <translation>取得SNK供電資料</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>询问当前终端电池电压</source>
        <translation>詢問目前終端電池電壓</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC询问当前终端电池电压</source>
        <translation>VOOC詢問目前終端電池電壓</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>询问适配器输出电压是否合适</source>
        <translation>詢問充電器輸出電壓是否合適</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC询问适配器输出电压是否合适</source>
        <translation>VOOC詢問充電器輸出電壓是否合適</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>询问终端当前支持的最大充电电流</source>
        <translation>詢問終端目前支援的最大充電電流</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC询问终端当前支持的最大充电电流</source>
        <translation>VOOC詢問終端目前支援的最大充電電流</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>请求快充</source>
        <translation>請求快充</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC请求终端快充标志</source>
        <translation>VOOC請求終端快充旗標</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>通知终端USB 接触不良，快充复位</source>
        <translation>通知終端USB 接觸不良，快充重設</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>VOOC通知终端USB 接触不良，快充复位</source>
        <translation>VOOC通知終端USB 接觸不良，快充重設</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>SN数据包</source>
        <translation>SN資料封包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>厂商名称数据包</source>
        <translation>廠商名稱資料封包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>产品名称数据包</source>
        <translation>產品名稱資料封包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>适配器ID数据包</source>
        <translation>充電器ID資料封包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>厂商VID数据包</source>
        <translation>廠商VID資料封包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>固件版本数据包</source>
        <translation>韌體版本資料封包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>硬件版本数据包</source>
        <translation>硬體版本資料封包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>E-Marker数据线发来%1个自定义数据包</source>
        <translation>E-Marker傳輸線傳來%1個自訂資料封包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>向E-Marker数据线发送请求%1个数据包</source>
        <translation>向E-Marker傳輸線傳送請求%1個資料封包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>厂商自定义数据包</source>
        <translation>廠商自訂資料封包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>请求第%1个供电能力数据包</source>
        <translation>請求第%1個供電能力資料封包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>请求 %1V/%2A</source>
        <translation>請求 %1V/%2A</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>请求 %1V %2A</source>
        <translation>請求 %1V %2A</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>厂商定义 VDM</source>
        <translation>廠商定義 VDM</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>收到%1个SOURCE_CAP供电能力数据包</source>
        <translation>收到%1個SOURCE_CAP供電能力資料封包</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_store.cpp"/>
        <source>%1个SINK_CAP供电能力数据包</source>
        <translation>%1個SINK_CAP供電能力資料封包</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <location filename="../core/config/settings_rules.h"/>
        <source>创建失败!</source>
        <translation>建立失敗!</translation>
    </message>
    <message>
        <location filename="../ui/view/settings_dialog.h"/>
        <source>正在记录曲线。切换语言需要重新启动程序,这会结束本次记录(已记录的数据保存在记录保护文件中,下次启动时可以打开)。现在切换吗?
A recording is running. Changing the language restarts the program, which ends the recording (its points are kept in the recording journal and offered at the next start). Change it now?</source>
        <translation>正在記錄曲線。切換語言需要重新啟動程式,這會結束本次記錄(已記錄的資料保存在記錄保護檔案中,下次啟動時可以開啟)。現在切換嗎?
A recording is running. Changing the language restarts the program, which ends the recording (its points are kept in the recording journal and offered at the next start). Change it now?</translation>
    </message>
</context>
<context>
    <name>Input</name>
    <message>
        <location filename="../core/trigger/trigger_panel.h"/>
        <source>应小于%1</source>
        <translation>應小於%1</translation>
    </message>
    <message>
        <location filename="../core/trigger/trigger_panel.h"/>
        <source>应大于%1</source>
        <translation>應大於%1</translation>
    </message>
    <message>
        <location filename="../core/record/control_panel.h"/>
        <source>输入错误提示</source>
        <translation>輸入錯誤提示</translation>
    </message>
</context>
<context>
    <name>PdAnalyser</name>
    <message>
        <location filename="../core/pd/pd_capture.cpp"/>
        <source>捕获帧第%1字节的记录超出数据区,已丢弃 (record at frame byte %1 runs past byte 59, dropped)</source>
        <translation>擷取訊框第%1位元組的記錄超出資料區,已丟棄 (record at frame byte %1 runs past byte 59, dropped)</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_capture.cpp"/>
        <source>捕获帧第%1字节出现VOOC记录,已丢弃 (VOOC record at frame byte %1, dropped)</source>
        <translation>擷取訊框第%1位元組出現VOOC記錄,已丟棄 (VOOC record at frame byte %1, dropped)</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_capture.cpp"/>
        <source>捕获帧过短,已丢弃 (capture frame too short, dropped)</source>
        <translation>擷取訊框過短,已丟棄 (capture frame too short, dropped)</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_commands.h"/>
        <source>厂商自定义输入格式错误。应该为8位16进制,请重新输入。</source>
        <translation>廠商自訂輸入格式錯誤。應為8位16進位,請重新輸入。</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_commands.cpp"/>
        <source>调节:%1V</source>
        <translation>調節:%1V</translation>
    </message>
</context>
<context>
    <name>PdDecode</name>
    <message>
        <location filename="../core/pd/pd_protocol.h"/>
        <source>[ 未充电 ]</source>
        <translation>[ 未充電 ]</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_protocol.h"/>
        <source>[ 正在充电 ]</source>
        <translation>[ 正在充電 ]</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_protocol.h"/>
        <source>[ 错误 ]</source>
        <translation>[ 錯誤 ]</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_protocol.h"/>
        <source>[ 偏低 ]</source>
        <translation>[ 偏低 ]</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_protocol.h"/>
        <source>[ 偏高 ]</source>
        <translation>[ 偏高 ]</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_protocol.h"/>
        <source>[ 匹配 ]</source>
        <translation>[ 匹配 ]</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_protocol.h"/>
        <source>[ 不同意 ]</source>
        <translation>[ 不同意 ]</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_protocol.h"/>
        <source>[ 同意 ]</source>
        <translation>[ 同意 ]</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_decode.cpp"/>
        <source>主动线缆连接上了</source>
        <translation>主動纜線已連接</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_decode.cpp"/>
        <source>硬件版本:[ %1 ]</source>
        <translation>硬體版本:[ %1 ]</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_decode.cpp"/>
        <source>软件版本:[ %1 ]</source>
        <translation>軟體版本:[ %1 ]</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_decode.cpp"/>
        <source>VDO版本:[ %1 ]</source>
        <translation>VDO版本:[ %1 ]</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_decode.cpp"/>
        <source>线缆最高电压: %1</source>
        <translation>纜線最高電壓: %1</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_decode.cpp"/>
        <source>线缆最大电流: %1</source>
        <translation>纜線最大電流: %1</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_decode.cpp"/>
        <source>USB 通讯速度: %1</source>
        <translation>USB 通訊速度: %1</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_decode.cpp"/>
        <source>线缆取电类型:[ VCONN 取电 ]</source>
        <translation>纜線取電類型:[ VCONN 取電 ]</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_decode.cpp"/>
        <source>线缆通讯延迟与长度: %1</source>
        <translation>纜線通訊延遲與長度: %1</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_decode.cpp"/>
        <source>私有VDM</source>
        <translation>私有VDM</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_decode.cpp"/>
        <source>电池电压%1 mV </source>
        <translation>電池電壓%1 mV </translation>
    </message>
    <message>
        <location filename="../core/pd/pd_decode.cpp"/>
        <source>最大充电电流%1 mA </source>
        <translation>最大充電電流%1 mA </translation>
    </message>
    <message>
        <location filename="../core/pd/pd_decode.cpp"/>
        <source>终端通路阻抗%1 mΩ </source>
        <translation>終端通路阻抗%1 mΩ </translation>
    </message>
    <message>
        <location filename="../core/pd/pd_layouts.h"/>
        <source>Product Type (Cable Plug)[ Passive Cable ] 被动线缆</source>
        <translation>Product Type (Cable Plug)[ Passive Cable ] 被動纜線</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_layouts.h"/>
        <source>Product Type (Cable Plug)[ Active Cable ] 主动线缆</source>
        <translation>Product Type (Cable Plug)[ Active Cable ] 主動纜線</translation>
    </message>
</context>
<context>
    <name>PdFiles</name>
    <message>
        <location filename="../core/pd/pd_data_file.h"/>
        <source>写入失败的原因是:%1</source>
        <translation>寫入失敗的原因是:%1</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_data_file.h"/>
        <source>读取数据失败的原因是:%1</source>
        <translation>讀取資料失敗的原因是:%1</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_data_file.h"/>
        <source>文件末尾有%1字节不足一条记录,已忽略 (incomplete record at the end of the file ignored)</source>
        <translation>檔案末尾有%1位元組不足一條記錄,已忽略 (incomplete record at the end of the file ignored)</translation>
    </message>
    <message>
        <location filename="../core/pd/pd_data_file.h"/>
        <source>文件名:%1
大  小:%2 KB</source>
        <translation>檔案名稱:%1
大  小:%2 KB</translation>
    </message>
</context>
<context>
    <name>MeterSettingsDialog</name>
    <message>
        <location filename="../core/maint/meter_settings_record.cpp"/>
        <source>最大可记录%1小时</source>
        <translation>最大可記錄%1小時</translation>
    </message>
    <message>
        <location filename="../core/maint/meter_settings_logic.h"/>
        <source>仪表正在记录曲线数据,为了不破坏数据的完整性,请停止后再读取.</source>
        <translation>儀表正在記錄曲線資料,為了不破壞資料的完整性,請停止後再讀取.</translation>
    </message>
    <message>
        <location filename="../core/maint/meter_settings_logic.h"/>
        <source>数据为空,数据请换一个通道试试.</source>
        <translation>資料為空,請換一個通道試試.</translation>
    </message>
    <message>
        <location filename="../core/maint/meter_settings_logic.h"/>
        <source>无法读取仪表的分组数据 (the meter&apos;s group data could not be read)</source>
        <translation>無法讀取儀表的分組資料 (the meter&apos;s group data could not be read)</translation>
    </message>
</context>
<context>
    <name>CalibrationDialog</name>
    <message>
        <location filename="../core/maint/calibration_block.cpp"/>
        <source>基准电压输入格式错误。请重新输入。</source>
        <translation>基準電壓輸入格式錯誤。請重新輸入。</translation>
    </message>
    <message>
        <location filename="../core/maint/calibration_block.cpp"/>
        <source>基准电流输入格式错误。请重新输入。</source>
        <translation>基準電流輸入格式錯誤。請重新輸入。</translation>
    </message>
    <message>
        <location filename="../core/maint/calibration_block.cpp"/>
        <source>电压增益输入格式错误。请重新输入。</source>
        <translation>電壓增益輸入格式錯誤。請重新輸入。</translation>
    </message>
    <message>
        <location filename="../core/maint/calibration_block.cpp"/>
        <source>电流增益输入格式错误。请重新输入。</source>
        <translation>電流增益輸入格式錯誤。請重新輸入。</translation>
    </message>
    <message>
        <location filename="../core/maint/calibration_block.cpp"/>
        <source>电流零点输入格式错误。请重新输入。</source>
        <translation>電流零點輸入格式錯誤。請重新輸入。</translation>
    </message>
    <message>
        <location filename="../core/maint/calibration_block.cpp"/>
        <source>温度基准格式错误。请重新输入。</source>
        <translation>溫度基準格式錯誤。請重新輸入。</translation>
    </message>
    <message>
        <location filename="../core/maint/calibration_block.cpp"/>
        <source>温漂格式错误。请重新输入。</source>
        <translation>溫漂格式錯誤。請重新輸入。</translation>
    </message>
    <message>
        <location filename="../core/maint/calibration_block.cpp"/>
        <source>电压一键校准错误!
您是否在无电压时点击了校准按钮。</source>
        <translation>電壓一鍵校準錯誤!
您是否在無電壓時點選了校準按鈕。</translation>
    </message>
    <message>
        <location filename="../core/maint/calibration_block.cpp"/>
        <source>电流一键校准错误!
您是否在无电流时点击了校准按钮。</source>
        <translation>電流一鍵校準錯誤!
您是否在無電流時點選了校準按鈕。</translation>
    </message>
    <message>
        <location filename="../core/maint/calibration_block.cpp"/>
        <source>电流置零错误!
您是否在有大电流时点击了电流置零按钮。</source>
        <translation>電流歸零錯誤!
您是否在有大電流時點選了電流歸零按鈕。</translation>
    </message>
    <message>
        <location filename="../core/maint/calibration_logic.h"/>
        <source>保存命令未能发送到仪表,请重试 (the store command could not be sent; try again)</source>
        <translation>儲存命令未能傳送到儀表,請重試 (the store command could not be sent; try again)</translation>
    </message>
    <message>
        <location filename="../core/maint/calibration_block.h"/>
        <source>基准电输入格式错误。请重新输入。</source>
        <translation>基準電輸入格式錯誤。請重新輸入。</translation>
    </message>
</context>
<context>
    <name>Offline</name>
    <message>
        <location filename="../core/record/offline_csv.h"/>
        <source>文件读取出错,请重新读取</source>
        <translation>檔案讀取出錯,請重新讀取</translation>
    </message>
    <message>
        <location filename="../core/record/offline_readout.h"/>
        <source>离线数据读取中断,已保留读到的数据 (offline readout stopped: no data from the meter for 2 s; the points read are kept)</source>
        <translation>離線資料讀取中斷,已保留讀到的資料 (offline readout stopped: no data from the meter for 2 s; the points read are kept)</translation>
    </message>
    <message>
        <location filename="../core/record/offline_csv.cpp"/>
        <source>%1mAh/%2mWh/均压%3</source>
        <translation>%1mAh/%2mWh/均壓%3</translation>
    </message>
</context>
<context>
    <name>RecordingFiles</name>
    <message>
        <source>无法创建文件的原因是:%1</source>
        <translation>無法建立檔案的原因是:%1</translation>
    </message>
    <message>
        <location filename="../core/record/offline_csv.h"/>
        <source>文件已保存在下面位置</source>
        <translation>檔案已儲存在下面位置</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>曲线未创建</source>
        <translation>曲線未建立</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>保存路径为空!请检查[设置]对话框中的文件保存路径是否设置了</source>
        <translation>儲存路徑為空!請檢查[設定]對話框中的檔案儲存路徑是否設定了</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>写入失败的原因是:%1</source>
        <translation>寫入失敗的原因是:%1</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>保存成功</source>
        <translation>儲存成功</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>正在执行在线曲线录制,不能同时运行!</source>
        <translation>正在執行線上曲線錄製,不能同時執行!</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>打开文件出错!</source>
        <translation>開啟檔案出錯!</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>创建曲线失败,超过了最大值,请推出软件再重新开始!</source>
        <translation>建立曲線失敗,超過了最大值,請退出軟體再重新開始!</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>读取数据失败的原因是:%1</source>
        <translation>讀取資料失敗的原因是:%1</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>导入完成</source>
        <translation>匯入完成</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>文件末尾有%1字节不足一条记录,已忽略 (incomplete record at the end of the file ignored)</source>
        <translation>檔案末尾有%1位元組不足一條記錄,已忽略 (incomplete record at the end of the file ignored)</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>不是曲线记录文件 (not a recording file)</source>
        <translation>不是曲線記錄檔案 (not a recording file)</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>不是普通文件 (not a regular file)</source>
        <translation>不是一般檔案 (not a regular file)</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>第%1条记录不合理,导入到此为止 (record %1 is not a plausible point; the import ends there)</source>
        <translation>第%1條記錄不合理,匯入到此為止 (record %1 is not a plausible point; the import ends there)</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>跳过%1条损坏的记录 (damaged records skipped)</source>
        <translation>跳過%1條損壞的記錄 (damaged records skipped)</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>文件名:%1
大  小:%2 KB</source>
        <translation>檔案名稱:%1
大  小:%2 KB</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.h"/>
        <source>两个文件名指向同一个文件 (both names lead to the same file)</source>
        <translation>兩個檔名指向同一個檔案 (both names lead to the same file)</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.cpp"/>
        <source>本次记录用时:%1</source>
        <translation>本次記錄用時:%1</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.cpp"/>
        <source>每秒采样%1个数据样本</source>
        <translation>每秒採樣%1個資料樣本</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.cpp"/>
        <source>共收集到%1个数据样本</source>
        <translation>共收集到%1個資料樣本</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.cpp"/>
        <source>累计容量:%1mAh</source>
        <translation>累計容量:%1mAh</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.cpp"/>
        <source>累计能量:%1mWh</source>
        <translation>累計能量:%1mWh</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.cpp"/>
        <source>平均电压:%1V</source>
        <translation>平均電壓:%1V</translation>
    </message>
    <message>
        <location filename="../core/record/recording_file.cpp"/>
        <source>平均电流:%1A</source>
        <translation>平均電流:%1A</translation>
    </message>
    <message>
        <location filename="../ui/record/recording_controller.h"/>
        <source>图片已保存在下面位置</source>
        <translation>圖片已儲存在下面位置</translation>
    </message>
    <message>
        <location filename="../ui/record/recording_files.h"/>
        <source>上一次导出尚未完成,请稍候 (an export is still running)</source>
        <translation>上一次匯出尚未完成,請稍候 (an export is still running)</translation>
    </message>
    <message>
        <location filename="../ui/record/recording_files.h"/>
        <source>文件正在处理中,请稍候 (a file is still being processed)</source>
        <translation>檔案正在處理中,請稍候 (a file is still being processed)</translation>
    </message>
</context>
<context>
    <name>Recording</name>
    <message>
        <location filename="../core/record/readouts.cpp"/>
        <source>数据:%1个</source>
        <translation>數據:%1個</translation>
    </message>
    <message>
        <location filename="../core/record/readouts.cpp"/>
        <source>时间(Time) %1</source>
        <translation>時間(Time) %1</translation>
    </message>
    <message>
        <location filename="../core/record/readouts.cpp"/>
        <source>耗时:%1mS</source>
        <translation>耗時:%1mS</translation>
    </message>
    <message>
        <location filename="../core/record/control_panel.cpp"/>
        <source>1000SPS采样请把最大记录时间设置低于1小时</source>
        <translation>1000SPS採樣請把最大記錄時間設定低於1小時</translation>
    </message>
    <message>
        <location filename="../core/record/control_panel.cpp"/>
        <source>100SPS采样请把最大记录时间设置低于10小时</source>
        <translation>100SPS採樣請把最大記錄時間設定低於10小時</translation>
    </message>
    <message>
        <location filename="../core/record/control_panel.cpp"/>
        <source>50/100SPS采样请把最大记录时间设置低于10小时</source>
        <translation>50/100SPS採樣請把最大記錄時間設定低於10小時</translation>
    </message>
    <message>
        <location filename="../core/record/control_panel.cpp"/>
        <source>自动结束时间输入格式错误。请重新输入。</source>
        <translation>自動結束時間輸入格式錯誤。請重新輸入。</translation>
    </message>
    <message>
        <location filename="../core/record/control_panel.cpp"/>
        <source>自动结束电压输入格式错误。请重新输入。</source>
        <translation>自動結束電壓輸入格式錯誤。請重新輸入。</translation>
    </message>
    <message>
        <location filename="../core/record/control_panel.cpp"/>
        <source>自动结束电流输入格式错误。请重新输入。</source>
        <translation>自動結束電流輸入格式錯誤。請重新輸入。</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.h"/>
        <source>无新数据,跳过%1个样本(共%2个) (no new reading from the meter: samples skipped)</source>
        <translation>無新資料,跳過%1個樣本(共%2個) (no new reading from the meter: samples skipped)</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.h"/>
        <source>记录保护文件写入失败 (recording journal failed): %1</source>
        <translation>記錄保護檔案寫入失敗 (recording journal failed): %1</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.h"/>
        <source>曲线图</source>
        <translation>曲線圖</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.h"/>
        <source>电压(Voltage)</source>
        <translation>電壓(Voltage)</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.h"/>
        <source>电流(Current)</source>
        <translation>電流(Current)</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.h"/>
        <source>功率(Power)</source>
        <translation>功率(Power)</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.h"/>
        <source>容量(Capacity)</source>
        <translation>容量(Capacity)</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.h"/>
        <source>能量(Energy)</source>
        <translation>能量(Energy)</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.h"/>
        <source>温度(Temperature)</source>
        <translation>溫度(Temperature)</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.h"/>
        <source>伏特(Volt)</source>
        <translation>伏特(Volt)</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.h"/>
        <source>创建曲线失败,超过了最大值,请退出软件再重新开始!</source>
        <translation>建立曲線失敗,超過了最大值,請退出軟體再重新開始!</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.h"/>
        <source>自动结束</source>
        <translation>自動結束</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.cpp"/>
        <source>创建新的曲线</source>
        <translation>建立新的曲線</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.cpp"/>
        <source>结束曲线绘制</source>
        <translation>結束曲線繪製</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.cpp"/>
        <source>丢失%1个数据</source>
        <translation>遺失%1個數據</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.cpp"/>
        <source>伏特(V)/(10W)</source>
        <translation>伏特(V)/(10W)</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.cpp"/>
        <source>伏特(V)/(Ah)</source>
        <translation>伏特(V)/(Ah)</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.cpp"/>
        <source>伏特(V)/(Wh)</source>
        <translation>伏特(V)/(Wh)</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.cpp"/>
        <source>伏特(V)/(10℃)</source>
        <translation>伏特(V)/(10℃)</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.cpp"/>
        <source>已到设置的终止时间</source>
        <translation>已到設定的終止時間</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.cpp"/>
        <source>电压低于%1V</source>
        <translation>電壓低於%1V</translation>
    </message>
    <message>
        <location filename="../core/record/recorder.cpp"/>
        <source>电流低于%1A</source>
        <translation>電流低於%1A</translation>
    </message>
</context>
<context>
    <name>Connection</name>
    <message>
        <location filename="../core/link/session.h"/>
        <source>设备已连接</source>
        <translation>設備已連接</translation>
    </message>
    <message>
        <location filename="../core/link/session.h"/>
        <source>设备已断开</source>
        <translation>設備已斷開</translation>
    </message>
    <message>
        <location filename="../core/link/session.h"/>
        <source>通讯超时</source>
        <translation>通訊逾時</translation>
    </message>
    <message>
        <location filename="../core/link/session.h"/>
        <source>通讯超时..</source>
        <translation>通訊逾時..</translation>
    </message>
    <message>
        <location filename="../core/link/session.h"/>
        <source>系统休眠,中断记录</source>
        <translation>系統休眠,中斷記錄</translation>
    </message>
    <message>
        <location filename="../core/link/session.h"/>
        <source>系统从休眠中恢复</source>
        <translation>系統從休眠中恢復</translation>
    </message>
    <message>
        <location filename="../core/link/session.h"/>
        <source>读取失败</source>
        <translation>讀取失敗</translation>
    </message>
</context>
<context>
    <name>Timeline</name>
    <message>
        <location filename="../core/pd/timeline_file.h"/>
        <source>时间线文件已损坏,已忽略:%1</source>
        <translation>時間線檔案已損壞,已忽略:%1</translation>
    </message>
    <message>
        <location filename="../core/pd/timeline_file.h"/>
        <source>时间线文件写入失败:%1</source>
        <translation>時間線檔案寫入失敗:%1</translation>
    </message>
</context>
<context>
    <name>Contracts</name>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>PD合约</source>
        <translation>PD合約</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>序号</source>
        <translation>序號</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>PDO</source>
        <translation>PDO</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>开始(s)</source>
        <translation>開始(s)</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>时长(s)</source>
        <translation>時長(s)</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>Accept→PS_RDY(ms)</source>
        <translation>Accept→PS_RDY(ms)</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>稳定用时(ms)</source>
        <translation>穩定用時(ms)</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>VBUS 均值/最小/最大(V)</source>
        <translation>VBUS 均值/最小/最大(V)</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>IBUS 均值/最小/最大(A)</source>
        <translation>IBUS 均值/最小/最大(A)</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>能量(Wh)</source>
        <translation>能量(Wh)</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>电量(Ah)</source>
        <translation>電量(Ah)</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>电压超差</source>
        <translation>電壓超差</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>电流超限</source>
        <translation>電流超限</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>计算合约</source>
        <translation>計算合約</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>导出CSV...</source>
        <translation>匯出CSV...</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>导出JSON...</source>
        <translation>匯出JSON...</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>需要同时进行的记录和PD抓包</source>
        <translation>需要同時進行的記錄和PD抓包</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>%1个合约</source>
        <translation>%1個合約</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>报文解析</source>
        <translation>報文解析</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>过渡 VBUS 最小/最大(V)</source>
        <translation>過渡 VBUS 最小/最大(V)</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>固定 %1</source>
        <translation>固定 %1</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>电池 %1</source>
        <translation>電池 %1</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>可变 %1</source>
        <translation>可變 %1</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>PPS %1</source>
        <translation>PPS %1</translation>
    </message>
    <message>
        <location filename="../core/pd/contracts.h"/>
        <source>AVS %1</source>
        <translation>AVS %1</translation>
    </message>
</context>
</TS>
