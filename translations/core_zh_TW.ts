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
</TS>
