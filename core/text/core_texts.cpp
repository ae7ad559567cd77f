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
};

std::string_view Column(const CorePhrase& p, TextLanguage language) {
  return language == TextLanguage::English ? p.en : p.zhTW;
}

// The table by descending source length, so a phrase that contains another wins.
const std::vector<const CorePhrase*>& LongestFirst() {
  static const std::vector<const CorePhrase*> sorted = [] {
    std::vector<const CorePhrase*> v;
    for (const CorePhrase& p : kPhrases) v.push_back(&p);
    std::stable_sort(v.begin(), v.end(),
                     [](const CorePhrase* a, const CorePhrase* b) { return a->zhCN.size() > b->zhCN.size(); });
    return v;
  }();
  return sorted;
}

std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;  // a stray continuation byte is copied as it is
}

}  // namespace

std::span<const CorePhrase> CorePhrases() { return kPhrases; }

std::string TranslateCoreText(std::string_view text, TextLanguage language) {
  if (language == TextLanguage::SimplifiedChinese) return std::string(text);
  std::string out;
  out.reserve(text.size() * 2);
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const CorePhrase* match = nullptr;
    for (const CorePhrase* p : LongestFirst()) {
      if (text.compare(at, p->zhCN.size(), p->zhCN) == 0) {
        match = p;
        break;
      }
    }
    if (match) {
      out += Column(*match, language);
      at += match->zhCN.size();
      continue;
    }
    const std::size_t n = std::min(Utf8Length(lead), text.size() - at);
    out.append(text, at, n);
    at += n;
  }
  return out;
}

}  // namespace voltarc
