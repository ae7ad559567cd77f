/*
 * Translates text built from fixed Simplified Chinese phrases into Traditional Chinese or English
 * by greedy phrase replacement. kPhrases pairs each Simplified Chinese source with both targets,
 * and LongestFirst builds, once, a view of that table ordered by descending source length.
 * TranslateCoreText walks the input, replacing the longest phrase that starts at each position and
 * copying any other UTF-8 character unchanged. Numbers and other text between phrases pass
 * through, which is why many English targets carry their own leading or trailing spaces and some
 * are empty. CorePhrases exposes the table in declaration order.
 */
#include "core/text/core_texts.h"

#include <algorithm>
#include <vector>

namespace voltarc {
namespace {

// Phrases that contain another phrase come first only through the longest-match rule in
// TranslateCoreText, so the order here is free: grouped by where the texts come from.
constexpr CorePhrase kPhrases[] = {
    // Connection lifecycle (log box and status label).
    {"设备已连接", "設備已連接", "Device connected"},
    {"设备已断开", "設備已斷開", "Device disconnected"},
    {"通讯超时", "通訊逾時", "Communication timeout"},
    {"系统休眠,中断记录", "系統休眠,中斷記錄", "System going to sleep, recording interrupted"},
    {"系统从休眠中恢复", "系統從休眠中恢復", "System resumed from sleep"},
    {"读取失败", "讀取失敗", "Read failed"},
    {"丢失", "遺失", "Lost "},
    {"个数据", "個數據", " samples (the meter did not deliver them)"},
    {"已连接", "已連接", "Connected"},
    {"未连接", "未連接", "Not connected"},
    // Curve pages: titles, series, axes, readout strip.
    {"曲线图", "曲線圖", "Graph"},
    {"电压(Voltage)", "電壓(Voltage)", "Voltage"},
    {"电流(Current)", "電流(Current)", "Current"},
    {"功率(Power)", "功率(Power)", "Power"},
    {"容量(Capacity)", "容量(Capacity)", "Capacity"},
    {"能量(Energy)", "能量(Energy)", "Energy"},
    {"温度(Temperature)", "溫度(Temperature)", "Temperature"},
    {"伏特(Volt)", "伏特(Volt)", "Volt"},
    {"伏特(V)", "伏特(V)", "Volt (V)"},
    {"时间(Time)", "時間(Time)", "Time"},
    {"数据:", "數據:", "Data: "},
    {"个", "個", ""},
    {"耗时:", "耗時:", "Took: "},
    // Recorder and control page.
    {"创建新的曲线", "建立新的曲線", "New curve started"},
    {"结束曲线绘制", "結束曲線繪製", "Curve ended"},
    {"自动结束", "自動結束", "Automatic end"},
    {"已到设置的终止时间", "已到設定的終止時間", "The set end time was reached"},
    {"电压低于", "電壓低於", "Voltage below "},
    {"电流低于", "電流低於", "Current below "},
    {"输入错误提示", "輸入錯誤提示", "Input error"},
    {"自动结束时间输入格式错误。请重新输入。", "自動結束時間輸入格式錯誤。請重新輸入。",
     "The automatic end time is not a valid number. Please enter it again."},
    {"自动结束电压输入格式错误。请重新输入。", "自動結束電壓輸入格式錯誤。請重新輸入。",
     "The automatic end voltage is not a valid number. Please enter it again."},
    {"自动结束电流输入格式错误。请重新输入。", "自動結束電流輸入格式錯誤。請重新輸入。",
     "The automatic end current is not a valid number. Please enter it again."},
    {"应小于", "應小於", "It must be less than "},
    {"应大于", "應大於", "It must be more than "},
    {"1000SPS采样请把最大记录时间设置低于1小时", "1000SPS採樣請把最大記錄時間設定低於1小時",
     "At 1000SPS, set the maximum recording time below 1 hour"},
    {"50/100SPS采样请把最大记录时间设置低于10小时", "50/100SPS採樣請把最大記錄時間設定低於10小時",
     "At 50/100SPS, set the maximum recording time below 10 hours"},
    {"100SPS采样请把最大记录时间设置低于10小时", "100SPS採樣請把最大記錄時間設定低於10小時",
     "At 100SPS, set the maximum recording time below 10 hours"},
    {"创建曲线失败,超过了最大值,请退出软件再重新开始!", "建立曲線失敗,超過了最大值,請退出軟體再重新開始!",
     "Cannot create another curve: the maximum was reached. Please quit the program and start it again!"},
    {"创建曲线失败,超过了最大值,请推出软件再重新开始!", "建立曲線失敗,超過了最大值,請退出軟體再重新開始!",
     "Cannot create another curve: the maximum was reached. Please quit the program and start it again!"},
    // Recording files.
    {"曲线未创建", "曲線未建立", "No curve has been created"},
    {"保存路径为空!请检查[设置]对话框中的文件保存路径是否设置了", "儲存路徑為空!請檢查[設定]對話框中的檔案儲存路徑是否設定了",
     "The save folder is empty! Please check the file save path in the [Settings] dialog"},
    {"写入失败的原因是:", "寫入失敗的原因是:", "Writing failed, cause: "},
    {"读取数据失败的原因是:", "讀取資料失敗的原因是:", "Reading data failed, cause: "},
    {"保存成功", "儲存成功", "Saved"},
    {"正在执行在线曲线录制,不能同时运行!", "正在執行線上曲線錄製,不能同時執行!",
     "A live recording is running; both cannot run at once!"},
    {"打开文件出错!", "開啟檔案出錯!", "Cannot open the file!"},
    {"导入完成", "匯入完成", "Import finished"},
    {"文件末尾有", "檔案末尾有", ""},
    {"字节不足一条记录,已忽略 (incomplete record at the end of the file ignored)",
     "位元組不足一條記錄,已忽略 (incomplete record at the end of the file ignored)",
     " bytes at the end of the file make no whole record and were ignored"},
    {"本次记录用时:", "本次記錄用時:", "Recording time: "},
    {"每秒采样", "每秒採樣", "Samples per second: "},
    {"共收集到", "共收集到", "Samples collected: "},
    {"个数据样本", "個資料樣本", ""},
    {"累计容量:", "累計容量:", "Total capacity: "},
    {"累计能量:", "累計能量:", "Total energy: "},
    {"平均电压:", "平均電壓:", "Average voltage: "},
    {"平均电流:", "平均電流:", "Average current: "},
    {"文件已保存在下面位置", "檔案已儲存在下面位置", "The file was saved here:"},
    {"文件名:", "檔案名稱:", "File name: "},
    {"大  小:", "大  小:", "Size: "},
    // Settings.
    {"创建失败!", "建立失敗!", "Creation failed!"},
    // Fixed texts of the window's own file handling, shown the same way.
    {"上一次导出尚未完成,请稍候 (an export is still running)", "上一次匯出尚未完成,請稍候 (an export is still running)",
     "The previous export is still running, please wait"},
    {"文件正在处理中,请稍候 (a file is still being processed)", "檔案正在處理中,請稍候 (a file is still being processed)",
     "A file is still being processed, please wait"},
    {"图片已保存在下面位置", "圖片已儲存在下面位置", "The picture was saved here:"},
    // Firmware update dialog: labels, status line, message boxes and the instructions in its log.
    {"设备名称:", "設備名稱:", "Device name:"},
    {"BOOT版本:", "BOOT版本:", "BOOT Version:"},
    {"状态: ", "狀態: ", "Status: "},
    {"状态: 应用程序校验中 ...", "狀態: 應用程式校驗中 ...", "Status: Verifying the application ..."},
    {"状态: 应用程序校验成功.", "狀態: 應用程式校驗成功.", "Status: Application verified."},
    {" 耗时：", " 耗時：", " Took: "},
    {"状态: 应用程序与文件校验相同,升级中断.", "狀態: 應用程式與檔案校驗相同,升級中斷.",
     "Status: The application already matches the file, update stopped."},
    {"状态: 应用程序校验失败.", "狀態: 應用程式校驗失敗.", "Status: Application verification failed."},
    {"状态: 读取设备信息", "狀態: 讀取設備資訊", "Status: Reading device information"},
    {"状态: 擦除FLASH ...", "狀態: 抹除FLASH ...", "Status: Erasing FLASH ..."},
    {"状态: 擦除FLASH失败", "狀態: 抹除FLASH失敗", "Status: FLASH erase failed"},
    {"状态: 擦除FLASH完成", "狀態: 抹除FLASH完成", "Status: FLASH erase finished"},
    {"状态: 应用程序更新中 ...", "狀態: 應用程式更新中 ...", "Status: Updating the application ..."},
    {"状态: 应用程序更新成功.", "狀態: 應用程式更新成功.", "Status: Application updated."},
    {"状态: 应用程序下载失败.", "狀態: 應用程式下載失敗.", "Status: Application download failed."},
    {"状态: 通讯中断.", "狀態: 通訊中斷.", "Status: Communication interrupted."},
    {"应用程序可能已擦除,表停留在BOOT模式,请再次点击[升级固件]", "應用程式可能已抹除,表停留在BOOT模式,請再次點選[升級韌體]",
     "The application may be erased: the meter stays in BOOT mode. Click [Downlod to the chip] again"},
    {"未找到文件!", "找不到檔案!", "File not found!"},
    {"无效文件!", "無效檔案!", "Invalid file!"},
    {"固件刷错导致黑屏\r\n确认硬件是否为", "韌體刷錯導致黑屏\r\n確認硬體是否為",
     "Flashing the wrong firmware leaves the screen black.\r\nConfirm that the hardware is "},
    {"温馨提示", "溫馨提示", "Reminder"},
    {"自动切换BOOT模式失败,请断开HID连接后,再按住菜单键连接直接强制进入BOOT模式!",
     "自動切換BOOT模式失敗,請斷開HID連線後,再按住選單鍵連接,直接強制進入BOOT模式!",
     "Automatic switch to BOOT mode failed. Please disconnect the HID connection, then hold down the menu key "
     "while connecting to force BOOT mode!"},
    {"跳转失败", "跳轉失敗", "Switch failed"},
    {"固件解密失败,文件已损坏或密钥不符!", "韌體解密失敗,檔案已損壞或金鑰不符!",
     "Firmware decryption failed: the file is damaged or the key does not match!"},
    {"固件大于仪表的FLASH,未写入任何数据 (the image is larger than the meter's flash; nothing was written)",
     "韌體大於儀表的FLASH,未寫入任何資料 (the image is larger than the meter's flash; nothing was written)",
     "the image is larger than the meter's flash; nothing was written"},
    {"错误提示", "錯誤提示", "Error"},
    {"错误代码", "錯誤代碼", "Error code "},
    {"刷机有风险,请再次确认是否准备好!", "刷機有風險,請再次確認是否準備好!",
     "Flashing firmware is risky. Please make sure once more that you are ready!"},
    {"1.使用一条MicroUSB线公头连接到电脑,另一端连接到USB表的HID位置,断开其他任何端口连接.",
     "1.使用一條MicroUSB線公頭連接到電腦,另一端連接到USB表的HID位置,斷開其他任何連接埠的連線.",
     "1. Connect the HID port of the USB meter to the computer with a MicroUSB cable and disconnect every other port."},
    {"2.建议按住菜单键再连接电脑直接跳转到刷机模式,显示屏会变黑,当主界面底部显示蓝色字符表示已经进入BOOT模式.",
     "2.建議按住選單鍵再連接電腦,直接跳轉到刷機模式,螢幕會變黑,當主畫面底部顯示藍色字元表示已經進入BOOT模式.",
     "2. We recommend holding down the menu key while connecting to the computer to go straight to flashing mode: "
     "the screen goes black, and blue characters at the bottom of the main screen show that BOOT mode is active."},
    // The bracketed names are the dialog's buttons as each language labels them.
    {"3.点击[打开文件]加载bin文件,加载正确后会出现固件的版本信息.",
     "3.點選[打開檔案]載入bin檔案,載入正確後會出現韌體的版本資訊.",
     "3. Click [Open file] to load the bin file; once it has loaded correctly, the firmware's version information "
     "appears."},
    {"4.点击[升级固件]把文件写设备.", "4.點選[升級韌體]把檔案寫入設備.",
     "4. Click [Downlod to the chip] to write the file to the meter."},
    {"5.当出现以下情况,如下载过程中中断了操作或校验失败后必然造成无法正常启动,此时要按住菜单键连接电脑则强制进入BOOT模式再重试.",
     "5.當出現以下情況,如下載過程中中斷了操作或校驗失敗後,必然造成無法正常啟動,此時要按住選單鍵連接電腦,強制進入BOOT模式再重試.",
     "5. If the download was interrupted or the verification failed, the meter cannot start normally: hold down "
     "the menu key while connecting it to the computer to force BOOT mode, then try again."},
    // Update check.
    {"状态:通讯异常.", "狀態:通訊異常.", "Status: Communication error."},
    {"状态:检测到最新固件.", "狀態:檢測到最新韌體.", "Status: Latest firmware found."},
    // The box already carries its own English line: English shows that line alone.
    {"发现新固件 是否更新?\r\nFind new firmware,whether to update?",
     "發現新韌體 是否更新?\r\nFind new firmware,whether to update?", "Find new firmware,whether to update?"},
    // Offline readout, recorder and recording-file checks.
    {"文件读取出错,请重新读取", "檔案讀取出錯,請重新讀取", "File read error, please read the records again"},
    {"离线数据读取中断,已保留读到的数据 (offline readout stopped: no data from the meter for 2 s; the points read are kept)",
     "離線資料讀取中斷,已保留讀到的資料 (offline readout stopped: no data from the meter for 2 s; the points read are kept)",
     "offline readout stopped: no data from the meter for 2 s; the points read are kept"},
    {"均压", "均壓", "average voltage (mV) "},
    // "无新数据,跳过N个样本(共M个) (...)": the pieces around the two counts.
    {"无新数据,跳过", "無新資料,跳過", "No new reading from the meter: skipped "},
    {"个样本(共", "個樣本(共", " samples (of "},
    {"个) (no new reading from the meter: samples skipped)", "個) (no new reading from the meter: samples skipped)", ")"},
    {"记录保护文件写入失败 (recording journal failed)", "記錄保護檔案寫入失敗 (recording journal failed)",
     "recording journal failed"},
    {"不是曲线记录文件 (not a recording file)", "不是曲線記錄檔案 (not a recording file)", "not a recording file"},
    {"不是普通文件 (not a regular file)", "不是一般檔案 (not a regular file)", "not a regular file"},
    // "第N条记录不合理,... (record N ...)": the count appears twice, so the English keeps the gloss after it.
    {"第", "第", "Import stopped at record "},
    {"条记录不合理,导入到此为止 (record ", "條記錄不合理,匯入到此為止 (record ", " (record "},
    // "跳过N条损坏的记录 (...)": a journal read around its damaged records.
    {"跳过", "跳過", "Skipped "},
    {"条损坏的记录 (damaged records skipped)", "條損壞的記錄 (damaged records skipped)", " damaged records"},
    {"两个文件名指向同一个文件 (both names lead to the same file)", "兩個檔名指向同一個檔案 (both names lead to the same file)",
     "Both names lead to the same file"},
    // Fast-charge trigger panel.
    {"单次测试完成", "單次測試完成", "Single test finished"},
    {"QC3.0无法实现,测试完成", "QC3.0無法實現,測試完成", "QC3.0 cannot do this, test finished"},
    // PD analyser: modes, help lines, captured frames, list columns and descriptions, decoder tree.
    {"闲置 Idle", "閒置 Idle", "Idle"},
    {"触发 Sniffer", "觸發 Sniffer", "Sniffer"},
    {"监听 Monitor", "監聽 Monitor", "Monitor"},
    {"测线 E-Marker", "測線 E-Marker", "E-Marker"},
    {"监控模式用来测试第三方有TYPE-C同时具备PD通讯能力的设备,如Mac Book,手机,对于QX572需要使用两根数据线.",
     "監控模式用來測試第三方具備TYPE-C且同時具備PD通訊能力的裝置,如Mac Book、手機,對於QX572需要使用兩條傳輸線.",
     "Monitor mode tests third-party devices with USB Type-C and PD communication, such as a MacBook or a phone; "
     "the QX572 needs two data cables."},
    {"当测试超过3A的电流还需要配带有Emarker电子标签(5A)的数据线.", "當測試超過3A的電流時,還需要搭配帶有Emarker電子標籤(5A)的傳輸線.",
     "Currents above 3A also need a cable with an E-Marker chip (5A)."},
    {"其次,不支持正反插,无法正常通讯时翻转一个插头请检查表端两个接口的CC1是否配对",
     "其次,不支援正反插,無法正常通訊時請翻轉一個插頭,並檢查表端兩個連接埠的CC1是否配對",
     "Also, the plugs are not reversible: if communication fails, turn one plug over and check that the CC1 lines of "
     "the meter's two ports match"},
    {"部分数据线第二次点击Emarker按钮读不到数据时,请切换至监控模式再切换至测线",
     "部分傳輸線第二次點選Emarker按鈕讀不到資料時,請切換至監控模式再切換至測線",
     "If a cable returns no data on a second click of E-Marker, switch to Monitor and back to E-Marker"},
    {"提示", "提示", "Notice"},
    // "捕获帧第N字节...": the pieces around the byte offset.
    {"捕获帧第", "擷取訊框第", "Capture frame byte "},
    {"字节的记录超出数据区,已丢弃 (record at frame byte ", "位元組的記錄超出資料區,已丟棄 (record at frame byte ",
     ": record dropped (record at frame byte "},
    {"字节出现VOOC记录,已丢弃 (VOOC record at frame byte ", "位元組出現VOOC記錄,已丟棄 (VOOC record at frame byte ",
     ": record dropped (VOOC record at frame byte "},
    {"捕获帧过短,已丢弃 (capture frame too short, dropped)", "擷取訊框過短,已丟棄 (capture frame too short, dropped)",
     "capture frame too short, dropped"},
    {"厂商定义 VDM", "廠商定義 VDM", "Vendor defined VDM"},
    {"Product Type (Cable Plug)[ Passive Cable ] 被动线缆", "Product Type (Cable Plug)[ Passive Cable ] 被動纜線",
     "Product Type (Cable Plug)[ Passive Cable ]"},
    {"Product Type (Cable Plug)[ Active Cable ] 主动线缆", "Product Type (Cable Plug)[ Active Cable ] 主動纜線",
     "Product Type (Cable Plug)[ Active Cable ]"},
    {"SN数据包", "SN資料封包", "serial number packet"},
    {"厂商名称数据包", "廠商名稱資料封包", "vendor name packet"},
    {"产品名称数据包", "產品名稱資料封包", "product name packet"},
    {"适配器ID数据包", "充電器ID資料封包", "adapter ID packet"},
    {"厂商VID数据包", "廠商VID資料封包", "vendor VID packet"},
    {"固件版本数据包", "韌體版本資料封包", "firmware version packet"},
    {"硬件版本数据包", "硬體版本資料封包", "hardware version packet"},
    {"[ 未充电 ]", "[ 未充電 ]", "[ Not charging ]"},
    {"[ 正在充电 ]", "[ 正在充電 ]", "[ Charging ]"},
    {"[ 错误 ]", "[ 錯誤 ]", "[ Error ]"},
    {"[ 偏低 ]", "[ 偏低 ]", "[ Too low ]"},
    {"[ 偏高 ]", "[ 偏高 ]", "[ Too high ]"},
    {"[ 匹配 ]", "[ 匹配 ]", "[ Matches ]"},
    {"[ 不同意 ]", "[ 不同意 ]", "[ Declined ]"},
    {"[ 同意 ]", "[ 同意 ]", "[ Agreed ]"},
    {"主动线缆连接上了", "主動纜線已連接", "Active cable connected"},
    {"硬件版本:[ ", "硬體版本:[ ", "Hardware version:[ "},
    {"软件版本:[ ", "軟體版本:[ ", "Firmware version:[ "},
    {"VDO版本:[ ", "VDO版本:[ ", "VDO version:[ "},
    {"线缆最高电压: ", "纜線最高電壓: ", "Cable maximum voltage: "},
    {"线缆最大电流: ", "纜線最大電流: ", "Cable maximum current: "},
    {"USB 通讯速度: ", "USB 通訊速度: ", "USB speed: "},
    {"线缆取电类型:[ VCONN 取电 ]", "纜線取電類型:[ VCONN 取電 ]", "Cable power:[ VCONN powered ]"},
    {"线缆通讯延迟与长度: ", "纜線通訊延遲與長度: ", "Cable latency and length: "},
    {"私有VDM", "私有VDM", "Private VDM"},
    {"电池电压", "電池電壓", "Battery voltage "},
    {"最大充电电流", "最大充電電流", "Maximum charge current "},
    {"终端通路阻抗", "終端通路阻抗", "Device path impedance "},
    {"双击PDO列表内容进行请求", "按兩下PDO清單項目進行請求", "Double-click an entry of the PDO list to request it"},
    {"SRC|电源→SNK|终端", "SRC|電源→SNK|終端", "SRC|Source→SNK|Sink"},
    {"SRC|电源←SNK|终端", "SRC|電源←SNK|終端", "SRC|Source←SNK|Sink"},
    {"线缆插头→SRC|SNK", "纜線插頭→SRC|SNK", "Cable plug→SRC|SNK"},
    {"线缆插头←SRC|SNK", "纜線插頭←SRC|SNK", "Cable plug←SRC|SNK"},
    {"收到一个硬件复位信息", "收到一個硬體重設訊息", "Hard Reset received"},
    {"发送一个硬件复位信息", "傳送一個硬體重設訊息", "Hard Reset sent"},
    {"接收端收到正确的数据并返回Good CRC", "接收端收到正確的資料並回傳Good CRC",
     "The receiver got the message intact and returned Good CRC"},
    {"供电端接受请求", "供電端接受請求", "The source accepts the request"},
    {"被拒绝", "被拒絕", "Rejected"},
    {"供电端已调整到请求的供电能力规格上", "供電端已調整到請求的供電能力規格", "The source has switched to the requested power"},
    {"获取SRC供电数据", "取得SRC供電資料", "Get source power data"},
    {"获取SNK供电数据", "取得SNK供電資料", "Get sink power data"},
    {"询问当前终端电池电压", "詢問目前終端電池電壓", "Ask the device's battery voltage"},
    {"VOOC询问当前终端电池电压", "VOOC詢問目前終端電池電壓", "VOOC: ask the device's battery voltage"},
    {"询问适配器输出电压是否合适", "詢問充電器輸出電壓是否合適", "Ask whether the adapter voltage fits"},
    {"VOOC询问适配器输出电压是否合适", "VOOC詢問充電器輸出電壓是否合適", "VOOC: ask whether the adapter voltage fits"},
    {"询问终端当前支持的最大充电电流", "詢問終端目前支援的最大充電電流", "Ask the device's maximum charge current"},
    {"VOOC询问终端当前支持的最大充电电流", "VOOC詢問終端目前支援的最大充電電流",
     "VOOC: ask the device's maximum charge current"},
    {"请求快充", "請求快充", "Fast charge request"},
    {"VOOC请求终端快充标志", "VOOC請求終端快充旗標", "VOOC: request the device's fast charge flag"},
    {"通知终端USB 接触不良，快充复位", "通知終端USB 接觸不良，快充重設",
     "Tell the device of a bad USB contact, fast charge reset"},
    {"VOOC通知终端USB 接触不良，快充复位", "VOOC通知終端USB 接觸不良，快充重設",
     "VOOC: tell the device of a bad USB contact, fast charge reset"},
    // Descriptions built around a count: "E-Marker数据线发来N个自定义数据包" and the like.
    {"E-Marker数据线发来", "E-Marker傳輸線傳來", "E-Marker cable sent "},
    {"个自定义数据包", "個自訂資料封包", " vendor data objects"},
    {"向E-Marker数据线发送请求", "向E-Marker傳輸線傳送請求", "Request sent to the E-Marker cable: "},
    {"个数据包", "個資料封包", " data objects"},
    {"厂商自定义数据包", "廠商自訂資料封包", "Vendor defined data objects"},
    {"请求第", "請求第", "Request for power data object "},
    {"个供电能力数据包", "個供電能力資料封包", ""},
    {"请求 ", "請求 ", "Request "},
    {"收到", "收到", "Received "},
    {"个SOURCE_CAP供电能力数据包", "個SOURCE_CAP供電能力資料封包", " SOURCE_CAP power data objects"},
    {"个SINK_CAP供电能力数据包", "個SINK_CAP供電能力資料封包", " SINK_CAP power data objects"},
    {"没有文件!", "沒有檔案!", "No file!"},
    {"data文件(*.data)|*.data|所有文件(*.*)|*.*||", "data檔案(*.data)|*.data|所有檔案(*.*)|*.*||",
     "data files (*.data)|*.data|All files (*.*)|*.*||"},
    {"序号", "序號", "No."},
    {"信息端口", "訊息連接埠", "Message port"},
    {"信息类型", "訊息類型", "Message type"},
    {"信息描述", "訊息描述", "Description"},
    {"电源信息", "電源資訊", "Power information"},
    {"时间戳", "時間戳記", "Timestamp"},
    {"厂商自定义输入格式错误。应该为8位16进制,请重新输入。", "廠商自訂輸入格式錯誤。應為8位16進位,請重新輸入。",
     "The vendor defined value is not valid: it must be 8 hexadecimal digits. Please enter it again."},
    {"调节:", "調節:", "Adjust: "},
    // Meter settings: waveform types, recording time label, factory reset, offline groups.
    {"只显示电压", "只顯示電壓", "Voltage only"},
    {"只显示电流", "只顯示電流", "Current only"},
    {"电压+电流", "電壓+電流", "Voltage + current"},
    {"降低滚动频率", "降低捲動頻率", "Slower scrolling"},
    {"最大可记录", "最大可記錄", "At most "},
    {"小时", "小時", " hours can be recorded"},
    {"仪表参数设置", "儀表參數設定", "Meter settings"},
    {"开始记录", "開始記錄", "Start recording"},
    {"停止记录", "停止記錄", "Stop recording"},
    {"VOLTHOUND已经恢复到出厂状态!", "VOLTHOUND已經恢復到出廠狀態!", "VOLTHOUND has been restored to factory settings!"},
    {"失败", "失敗", "Failed"},
    {"正在恢复...", "正在恢復...", "Restoring..."},
    {"仪表正在记录曲线数据,为了不破坏数据的完整性,请停止后再读取.",
     "儀表正在記錄曲線資料,為了不破壞資料的完整性,請停止後再讀取.",
     "The meter is recording curve data. To keep the data intact, stop the recording before reading."},
    {"数据为空,数据请换一个通道试试.", "資料為空,請換一個通道試試.", "The group is empty; please try another one."},
    {"无法读取仪表的分组数据 (the meter's group data could not be read)",
     "無法讀取儀表的分組資料 (the meter's group data could not be read)", "the meter's group data could not be read"},
    // Calibration dialog.
    {"仪表校准", "儀表校準", "Meter calibration"},
    {"已保存", "已儲存", "Saved"},
    {"正在保存", "正在儲存", "Saving"},
    {"保存命令未能发送到仪表,请重试 (the store command could not be sent; try again)",
     "儲存命令未能傳送到儀表,請重試 (the store command could not be sent; try again)",
     "the store command could not be sent; try again"},
    {"基准电输入格式错误。请重新输入。", "基準電輸入格式錯誤。請重新輸入。",
     "The reference voltage is not a valid number. Please enter it again."},
    {"基准电压输入格式错误。请重新输入。", "基準電壓輸入格式錯誤。請重新輸入。",
     "The reference voltage is not a valid number. Please enter it again."},
    {"基准电流输入格式错误。请重新输入。", "基準電流輸入格式錯誤。請重新輸入。",
     "The reference current is not a valid number. Please enter it again."},
    {"电压增益输入格式错误。请重新输入。", "電壓增益輸入格式錯誤。請重新輸入。",
     "The voltage gain is not a valid number. Please enter it again."},
    {"电流增益输入格式错误。请重新输入。", "電流增益輸入格式錯誤。請重新輸入。",
     "The current gain is not a valid number. Please enter it again."},
    {"电流零点输入格式错误。请重新输入。", "電流零點輸入格式錯誤。請重新輸入。",
     "The current zero is not a valid number. Please enter it again."},
    {"温度基准格式错误。请重新输入。", "溫度基準格式錯誤。請重新輸入。",
     "The temperature reference is not a valid number. Please enter it again."},
    {"温漂格式错误。请重新输入。", "溫漂格式錯誤。請重新輸入。",
     "The temperature drift is not a valid number. Please enter it again."},
    {"电压一键校准错误!\r\n您是否在无电压时点击了校准按钮。", "電壓一鍵校準錯誤!\r\n您是否在無電壓時點選了校準按鈕。",
     "Voltage calibration failed!\r\nWas there no voltage when you clicked the calibration button?"},
    {"电流一键校准错误!\r\n您是否在无电流时点击了校准按钮。", "電流一鍵校準錯誤!\r\n您是否在無電流時點選了校準按鈕。",
     "Current calibration failed!\r\nWas there no current when you clicked the calibration button?"},
    {"电流置零错误!\r\n您是否在有大电流时点击了电流置零按钮。", "電流歸零錯誤!\r\n您是否在有大電流時點選了電流歸零按鈕。",
     "Current zeroing failed!\r\nWas a large current flowing when you clicked the zero current button?"},
};

// Any language other than English gets the Traditional Chinese column. Simplified Chinese never
// reaches here, because TranslateCoreText returns early for it.
std::string_view Column(const CorePhrase& p, TextLanguage language) {
  return language == TextLanguage::English ? p.en : p.zhTW;
}

// The table by descending source length, so a phrase that contains another wins.
const std::vector<const CorePhrase*>& LongestFirst() {
  // Built on the first call and kept for the program's life; a function-local static initialiser
  // runs once, even with concurrent first callers. The pointers stay valid because kPhrases is a
  // static array. For 个数据 both 个 and 个数据 match at its start. Sorted longest first, 个数据 is tried
  // first and wins, giving the English " samples (...)" text rather than the empty one for 个.
  static const std::vector<const CorePhrase*> sorted = [] {
    std::vector<const CorePhrase*> v;
    for (const CorePhrase& p : kPhrases) v.push_back(&p);
    // Length counts UTF-8 bytes, so 个 is 3 and 个数据 is 9, and mixed ASCII and Chinese sources sort
    // by bytes, not characters. stable_sort keeps equal lengths in table order, which decides a
    // tie only when two sources are identical.
    std::stable_sort(v.begin(), v.end(),
                     [](const CorePhrase* a, const CorePhrase* b) { return a->zhCN.size() > b->zhCN.size(); });
    return v;
  }();
  return sorted;
}

// Length of the UTF-8 sequence a lead byte starts, read from its high bits. 0x00-0x7F is one byte,
// 110xxxxx two, 1110xxxx three and 11110xxx four. For example, 0xE4 >> 4 is 0xE, so a CJK
// character beginning with 0xE4 is copied as three bytes. Any other byte counts as one, so the
// walk in TranslateCoreText always advances and cannot stall.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;  // a stray continuation byte is copied as it is
}

}  // namespace

// The table in declaration order, not the longest-first order used for matching.
std::span<const CorePhrase> CorePhrases() { return kPhrases; }

// At each position, the longest phrase starting there is replaced by its target column and
// skipped. Failing that, one whole UTF-8 character is copied, so a multibyte character is never
// split and no match can begin inside one. Matching runs left to right with no backtracking. To
// English, 丢失12个数据 gives "Lost " for 丢失, copies 1 and 2, and takes 个数据 over 个, producing "Lost 12
// samples (the meter did not deliver them)".
std::string TranslateCoreText(std::string_view text, TextLanguage language) {
  // Simplified Chinese is the source language, so the input is returned unchanged with no table
  // scan.
  if (language == TextLanguage::SimplifiedChinese) return std::string(text);
  std::string out;
  // Twice the input size is only a starting capacity; English targets can be longer or shorter,
  // and the string grows as needed.
  out.reserve(text.size() * 2);
  std::size_t at = 0;
  // `at` always sits on a character boundary of the input, or on a single byte that Utf8Length
  // counts as one, because each step advances by a whole phrase or a whole character.
  while (at < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const CorePhrase* match = nullptr;
    // Every phrase is tried at every position, so the cost grows with text length times table
    // size. The first hit is the longest because of the ordering, so the scan stops there. In
    // 无新数据,跳过3个样本(共9个), the longer 无新数据,跳过 is taken over 跳过, and 个样本(共 over 个.
    for (const CorePhrase* p : LongestFirst()) {
      // compare clamps the count to the remaining text, so a phrase longer than what is left
      // simply fails to match instead of reading past the end. The position is always below the
      // size, so compare never throws.
      if (text.compare(at, p->zhCN.size(), p->zhCN) == 0) {
        match = p;
        break;
      }
    }
    if (match) {
      // An empty target drops the phrase entirely: 数据:5个 renders as "Data: 5", because 个 maps to
      // nothing in English.
      out += Column(*match, language);
      // Skips the whole source, so text inside a matched phrase is never matched again;
      // overlapping phrases are resolved only by which one starts first.
      at += match->zhCN.size();
      continue;
    }
    // min guards a truncated last character: a three-byte lead with one byte left copies just that
    // byte instead of reading past the end.
    const std::size_t n = std::min(Utf8Length(lead), text.size() - at);
    out.append(text, at, n);
    at += n;
  }
  return out;
}

}  // namespace voltarc
