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
};

std::string_view Column(const CorePhrase& p, UiLanguage language) {
  return language == UiLanguage::English ? p.en : p.zhTW;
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

std::string TranslateCoreText(std::string_view text, UiLanguage language) {
  if (language == UiLanguage::SimplifiedChinese) return std::string(text);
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
