/*
 * Tests TranslateCoreText and the phrase table behind it. A parameterised table of Chinese inputs
 * gives their expected English, Traditional or unchanged Simplified outputs. Other checks require
 * every table entry to be well formed. A scan of every .cpp and .h under the core extracts Chinese
 * string literals and requires each to translate into English free of CJK. The local HasCjk
 * decides what counts as Chinese for the table check and the scan.
 */
#include "core/text/core_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace voltarc {
namespace {

// True when the UTF-8 text holds a CJK ideograph or CJK punctuation.
bool HasCjk(std::string_view s) {
  // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start 2-, 3- and 4-byte sequences; any other byte
  // above 0x7F advances one byte with cp 0, which never matches. Example: 设 is E8 AE BE, giving
  // (8<<12)|(0x2E<<6)|0x3E = 0x8BBE, in range.
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    char32_t cp = 0;
    std::size_t n = 1;
    if ((c >> 5) == 0x6) cp = c & 0x1F, n = 2;
    else if ((c >> 4) == 0xE) cp = c & 0x0F, n = 3;
    else if ((c >> 3) == 0x1E) cp = c & 0x07, n = 4;
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    // ℃ is U+2103, below 0x3000, so "Volt (V)/(10℃)" counts as free of Chinese.
    if ((cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) return true;
    i += n;
  }
  return false;
}

// name becomes the instantiated test's suffix, so it must be a valid test-name identifier.
struct Case {
  const char* name;
  const char* text;
  TextLanguage language;
  const char* expect;
};

// Cases cover longest-phrase matching, numbers carried through, unknown text passed through
// unchanged and ASCII left alone.
const Case kCases[] = {
    {"LogLineWithTime", "12:01:02 设备已连接\r\n", TextLanguage::English, "12:01:02 Device connected\r\n"},
    {"LongerPhraseWins", "通讯超时..", TextLanguage::English, "Communication timeout.."},
    {"NumbersKept", "电压低于3.000V", TextLanguage::English, "Voltage below 3.000V"},
    {"CountOfPoints", "数据:000123个", TextLanguage::English, "Data: 000123"},
    {"SeriesWithGloss", "电压(Voltage)", TextLanguage::English, "Voltage"},
    {"AxisTitle", "伏特(V)/(10℃)", TextLanguage::English, "Volt (V)/(10℃)"},
    {"SampleCountNotEatenByShorterPhrase", "共收集到5000个数据样本", TextLanguage::English, "Samples collected: 5000"},
    {"ErrorCause", "写入失败的原因是:28", TextLanguage::English, "Writing failed, cause: 28"},
    {"RateRuleTheLongerRate", "1000SPS采样请把最大记录时间设置低于1小时", TextLanguage::English,
     "At 1000SPS, set the maximum recording time below 1 hour"},
    {"WarningWithLimit", "自动结束电压输入格式错误。请重新输入。\r\n应大于0.50", TextLanguage::English,
     "The automatic end voltage is not a valid number. Please enter it again.\r\nIt must be more than 0.50"},
    {"StatusWithElapsedTime", "状态: 应用程序校验成功. 耗时：812.4 ms", TextLanguage::English,
     "Status: Application verified. Took: 812.4 ms"},
    {"WarningFollowedByModel", "固件刷错导致黑屏\r\n确认硬件是否为QX572 ", TextLanguage::English,
     "Flashing the wrong firmware leaves the screen black.\r\nConfirm that the hardware is QX572 "},
    {"ErrorCodeNumberKept", "错误代码3!", TextLanguage::English, "Error code 3!"},
    {"TraditionalStatus", "状态: 擦除FLASH完成", TextLanguage::TraditionalChinese, "狀態: 抹除FLASH完成"},
    {"Traditional", "设备已断开", TextLanguage::TraditionalChinese, "設備已斷開"},
    {"TraditionalTitleWithNumber", "曲线图 2", TextLanguage::TraditionalChinese, "曲線圖 2"},
    {"SimplifiedUnchanged", "设备已连接", TextLanguage::SimplifiedChinese, "设备已连接"},
    {"UnknownTextPassesThrough", "Device:QX572 | 未知", TextLanguage::English, "Device:QX572 | 未知"},
    {"AsciiUntouched", "max:9.0000V", TextLanguage::English, "max:9.0000V"},
    {"SkippedSamplesKeepBothCounts", "无新数据,跳过5个样本(共120个) (no new reading from the meter: samples skipped)",
     TextLanguage::English, "No new reading from the meter: skipped 5 samples (of 120)"},
    {"ImplausibleRecordKeepsItsNumber", "第17条记录不合理,导入到此为止 (record 17 is not a plausible point; the import ends there)",
     TextLanguage::English, "Import stopped at record 17 (record 17 is not a plausible point; the import ends there)"},
    {"CaptureByteOffset", "捕获帧第40字节出现VOOC记录,已丢弃 (VOOC record at frame byte 40, dropped)", TextLanguage::English,
     "Capture frame byte 40: record dropped (VOOC record at frame byte 40, dropped)"},
    {"RecordableHours", "最大可记录51.8小时", TextLanguage::English, "At most 51.8 hours can be recorded"},
    {"RequestedPdoNumber", "请求第3个供电能力数据包", TextLanguage::English, "Request for power data object 3"},
    {"SourceCapCountNotEatenByShorterPhrase", "收到6个SOURCE_CAP供电能力数据包", TextLanguage::English,
     "Received 6 SOURCE_CAP power data objects"},
    {"OfflineSummary", "12.5mAh/63.0mWh/均压5012", TextLanguage::English, "12.5mAh/63.0mWh/average voltage (mV) 5012"},
    {"TraditionalCalibrationError", "电流置零错误!\r\n您是否在有大电流时点击了电流置零按钮。", TextLanguage::TraditionalChinese,
     "電流歸零錯誤!\r\n您是否在有大電流時點選了電流歸零按鈕。"},
};

class Translate : public ::testing::TestWithParam<Case> {};

TEST_P(Translate, Phrase) {
  const Case& c = GetParam();
  EXPECT_EQ(TranslateCoreText(c.text, c.language), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Table, Translate, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// insert returns false on a repeated zhCN source, reported with "twice:".
TEST(CorePhraseTable, EnglishHasNoChineseAndEveryPhraseIsDistinct) {
  std::set<std::string_view> sources;
  for (const CorePhrase& p : CorePhrases()) {
    EXPECT_FALSE(HasCjk(p.en)) << p.zhCN;
    EXPECT_FALSE(p.zhTW.empty()) << p.zhCN;
    EXPECT_TRUE(sources.insert(p.zhCN).second) << "twice: " << p.zhCN;
  }
}

// Every Chinese string literal in the core must come out of the English table free of
// Chinese: a text added to the core without a translation fails here.
TEST(CorePhraseTable, EveryChineseLiteralOfTheCoreTranslates) {
  // VOLTARC_TEST_DATA comes from the build; the core directory is reached two levels up from it.
  const std::filesystem::path core = std::filesystem::path(VOLTARC_TEST_DATA) / ".." / ".." / "core";
  ASSERT_TRUE(std::filesystem::is_directory(core));
  int literals = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(core)) {
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    // Files directly inside a directory named text are skipped.
    if (entry.path().parent_path().filename() == "text") continue;  // the table itself
    std::ifstream in(entry.path());
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
      ++lineNo;
      // String literals outside comments: a '"' toggles, '//' outside a literal ends the line.
      bool inString = false;
      std::string literal;
      for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (!inString && ch == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
        // The closing quote is searched from i+2, or from i+3 after a backslash, so '"' and '\''
        // are jumped over without toggling.
        if (!inString && ch == '\'') {  // a character literal such as '"'
          const std::size_t close = line.find('\'', i + (line[i + 1] == '\\' ? 3 : 2));
          if (close != std::string::npos) i = close;
          continue;
        }
        // Escapes decoded, so the literal is compared as the program holds it ("\r\n" as CR LF).
        if (inString && ch == '\\' && i + 1 < line.size()) {
          // \r, \n and \t are decoded; any other escaped character is kept as itself, so \" adds a
          // quote without closing the literal.
          const char e = line[++i];
          literal += e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
          continue;
        }
        if (ch == '"') {
          // On a closing quote, a literal holding CJK is counted and translated; on an opening
          // quote the literal is empty.
          if (inString && HasCjk(literal)) {
            ++literals;
            EXPECT_FALSE(HasCjk(TranslateCoreText(literal, TextLanguage::English)))
                << entry.path().lexically_relative(core).string() << ":" << lineNo << ": " << literal;
          }
          inString = !inString;
          literal.clear();
          continue;
        }
        if (inString) literal += ch;
      }
    }
  }
  // More than 40 literals shows the scan actually reached the core sources.
  EXPECT_GT(literals, 40);
}

}  // namespace
}  // namespace voltarc
