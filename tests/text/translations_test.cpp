// The one text path: every message of translations/*.ts is finished in English and
// Traditional Chinese, the English holds no Chinese, and the command line's catalogue (built
// from the same files) renders the core's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/catalogue.h"
#include "core/text/text.h"
#include "tests/support/has_cjk.h"

namespace voltarc {
namespace {

using voltarc::testing::HasCjk;

struct TsMessage {
  std::string file, context, source, translationTag, translation;
};

std::string Between(const std::string& s, std::size_t from, std::size_t to, const std::string& open,
                    const std::string& close, std::string* tag = nullptr) {
  const std::size_t a = s.find(open, from);
  if (a == std::string::npos || a >= to) return {};
  const std::size_t tagEnd = s.find('>', a);
  if (tag) *tag = s.substr(a, tagEnd - a + 1);
  if (s[tagEnd - 1] == '/') return {};
  const std::size_t b = s.find(close, tagEnd);
  return b == std::string::npos || b > to ? std::string() : s.substr(tagEnd + 1, b - tagEnd - 1);
}

std::vector<TsMessage> Messages(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream b;
  b << in.rdbuf();
  const std::string xml = b.str();
  std::vector<TsMessage> out;
  for (std::size_t c = xml.find("<context>"); c != std::string::npos; c = xml.find("<context>", c + 1)) {
    const std::size_t cEnd = xml.find("</context>", c);
    const std::string context = Between(xml, c, cEnd, "<name>", "</name>");
    for (std::size_t m = xml.find("<message", c); m != std::string::npos && m < cEnd; m = xml.find("<message", m + 1)) {
      const std::size_t mEnd = xml.find("</message>", m);
      TsMessage msg{file.filename().string(), context, Between(xml, m, mEnd, "<source>", "</source>"), {}, {}};
      msg.translation = Between(xml, m, mEnd, "<translation", "</translation>", &msg.translationTag);
      out.push_back(msg);
    }
  }
  return out;
}

std::vector<std::filesystem::path> TsFiles(const std::string& language) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(VOLTARC_TEST_DATA "/../../translations")) {
    const std::string name = e.path().filename().string();
    if (name.size() > language.size() + 4 && name.ends_with("_" + language + ".ts")) files.push_back(e.path());
  }
  return files;
}

TEST(Translations, EveryMessageIsFinishedInEnglishAndTraditionalChinese) {
  for (const char* language : {"en", "zh_TW"}) {
    const auto files = TsFiles(language);
    ASSERT_GE(files.size(), 8u) << language;
    for (const auto& file : files) {
      const auto messages = Messages(file);
      EXPECT_FALSE(messages.empty()) << file;
      for (const auto& m : messages) {
        EXPECT_FALSE(m.translation.empty()) << m.file << " " << m.context << ": " << m.source;
        EXPECT_EQ(m.translationTag.find("type="), std::string::npos)
            << m.file << " " << m.context << ": " << m.source << " " << m.translationTag;
      }
    }
  }
}

TEST(Translations, EnglishHoldsNoChinese) {
  for (const auto& file : TsFiles("en"))
    for (const auto& m : Messages(file)) EXPECT_FALSE(HasCjk(m.translation)) << m.file << " " << m.context << ": " << m.source;
}

TEST(Translations, EveryLanguageHasTheSameMessages) {
  for (const auto& en : TsFiles("en")) {
    const std::string stem = en.filename().string().substr(0, en.filename().string().size() - 6);
    for (const char* other : {"zh_CN", "zh_TW"}) {
      const auto path = en.parent_path() / (stem + "_" + other + ".ts");
      ASSERT_TRUE(std::filesystem::exists(path)) << path;
      std::vector<std::string> a, b;
      for (const auto& m : Messages(en)) a.push_back(m.context + "\n" + m.source);
      for (const auto& m : Messages(path)) b.push_back(m.context + "\n" + m.source);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b) << path;
    }
  }
}

TEST(Translations, TheCatalogueHoldsEveryEnglishAndTraditionalMessage) {
  for (const auto& [language, suffix] : {std::pair(TextLanguage::English, "en"), std::pair(TextLanguage::TraditionalChinese, "zh_TW")})
    for (const auto& file : TsFiles(suffix))
      for (const auto& m : Messages(file)) {
        if (m.source.find('&') != std::string::npos || m.translation.find('&') != std::string::npos) continue;  // escaped in XML
        EXPECT_EQ(Translate(m.context, m.source, language), m.translation) << m.file << " " << m.context << ": " << m.source;
      }
}

struct RenderCase {
  const char* name;
  Text text;
  const char* chinese;
  const char* english;
  const char* traditional;
};

TEST(Text, RendersOneTemplateWithItsArguments) {
  const RenderCase cases[] = {
      {"Plain", VOLTARC_TEXT("PdRows", "被拒绝"), "被拒绝", "Rejected", "被拒絕"},
      {"Count", Text(VOLTARC_TEXT("PdRows", "收到%1个SOURCE_CAP供电能力数据包")).Arg(6), "收到6个SOURCE_CAP供电能力数据包",
       "Received 6 SOURCE_CAP power data objects", "收到6個SOURCE_CAP供電能力資料封包"},
      {"TwoNumbers", Text(VOLTARC_TEXT("PdRows", "请求 %1V/%2A")).Arg("9.000").Arg("3.000"), "请求 9.000V/3.000A",
       "Request 9.000V/3.000A", "請求 9.000V/3.000A"},
      {"NestedTexts", Text::Verbatim("%1 %2").Arg(VOLTARC_TEXT("FirmwareUpdate", "状态: 通讯中断.")).Arg("(x)"),
       "状态: 通讯中断. (x)", "Status: Communication interrupted. (x)", "狀態: 通訊中斷. (x)"},
      {"VerbatimUntouched", Text::Verbatim("电压 100%"), "电压 100%", "电压 100%", "电压 100%"},
      {"ArgumentKeepsItsPercent", Text::Verbatim("%1%2").Arg("%2").Arg("x"), "%2x", "%2x", "%2x"},
      {"UnknownContextStaysChinese", VOLTARC_TEXT("NoSuchContext", "被拒绝"), "被拒绝", "被拒绝", "被拒绝"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text.Chinese(), c.chinese) << c.name;
    EXPECT_EQ(Render(c.text, TextLanguage::SimplifiedChinese), c.chinese) << c.name;
    EXPECT_EQ(Render(c.text, TextLanguage::English), c.english) << c.name;
    EXPECT_EQ(Render(c.text, TextLanguage::TraditionalChinese), c.traditional) << c.name;
  }
}

TEST(Text, FillsArgumentsInOnePass) {
  EXPECT_EQ(FillArgs("%1-%2-%1", {"a", "b"}), "a-b-a");
  EXPECT_EQ(FillArgs("%3 stays", {"a"}), "%3 stays");
  EXPECT_EQ(FillArgs("100%", {"a"}), "100%");
  EXPECT_EQ(FillArgs("%1", {"%1"}), "%1");
}

}  // namespace
}  // namespace voltarc
