// The one text path: every message of translations/*.ts is finished in English and
// Traditional Chinese, the English holds no Chinese, and the command line's catalogue (built
// from the same files) renders the core's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/catalogue.h"
#include "core/text/text.h"
#include "tests/support/has_cjk.h"
#include "tests/support/simplified_only.h"

namespace voltarc {
namespace {

using voltarc::testing::HasCjk;

// One message as read from a .ts file: the file's name, its context's name, the source text, the
// translation's opening tag as written (attributes included) and the translation text. All are raw
// XML text, so entities such as &amp; stay undecoded.
struct TsMessage {
  std::string file, context, source, translationTag, translation;
};

// Finds the first `open` at or after `from` and before `to`, and returns what lies between the end
// of that opening tag (its '>') and the next `close`. The result is empty when `open` is absent in
// the span, the tag closes itself, or `close` lies beyond `to`. `open` may leave out the '>' so
// that attributes pass: for <translation type="unfinished">Ok</translation> the tag is
// <translation type="unfinished"> and the text is Ok.
std::string Between(const std::string& s, std::size_t from, std::size_t to, const std::string& open,
                    const std::string& close, std::string* tag = nullptr) {
  const std::size_t a = s.find(open, from);
  if (a == std::string::npos || a >= to) return {};
  const std::size_t tagEnd = s.find('>', a);
  if (tag) *tag = s.substr(a, tagEnd - a + 1);
  // A self-closing tag such as <translation/> still reports its tag but yields no text.
  if (s[tagEnd - 1] == '/') return {};
  const std::size_t b = s.find(close, tagEnd);
  return b == std::string::npos || b > to ? std::string() : s.substr(tagEnd + 1, b - tagEnd - 1);
}

// Scans the file's bytes for each <context> block and, within it up to </context>, for each
// <message. Every message takes its context's <name> and reads its source and translation only up
// to its own </message>. No XML parser is used, so the files must keep this plain layout.
std::vector<TsMessage> Messages(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream b;
  b << in.rdbuf();
  const std::string xml = b.str();
  std::vector<TsMessage> out;
  for (std::size_t c = xml.find("<context>"); c != std::string::npos; c = xml.find("<context>", c + 1)) {
    const std::size_t cEnd = xml.find("</context>", c);
    const std::string context = Between(xml, c, cEnd, "<name>", "</name>");
    // The bound m < cEnd keeps the next context's messages out of this one.
    for (std::size_t m = xml.find("<message", c); m != std::string::npos && m < cEnd; m = xml.find("<message", m + 1)) {
      const std::size_t mEnd = xml.find("</message>", m);
      TsMessage msg{file.filename().string(), context, Between(xml, m, mEnd, "<source>", "</source>"), {}, {}};
      msg.translation = Between(xml, m, mEnd, "<translation", "</translation>", &msg.translationTag);
      out.push_back(msg);
    }
  }
  return out;
}

// Lists the translations folder, found relative to VOLTARC_TEST_DATA, for names ending in
// _<language>.ts. The length check asks for at least one character before that suffix: for en the
// suffix _en.ts is six characters, so the name needs seven or more. Directory order is
// unspecified.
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
    // At least eight files per language, so a wrong folder or a lost file fails here instead of
    // passing over nothing.
    ASSERT_GE(files.size(), 8u) << language;
    for (const auto& file : files) {
      const auto messages = Messages(file);
      EXPECT_FALSE(messages.empty()) << file;
      for (const auto& m : messages) {
        EXPECT_FALSE(m.translation.empty()) << m.file << " " << m.context << ": " << m.source;
        // A type= attribute on <translation> is how Qt's .ts format marks an unfinished or
        // obsolete entry, so any such attribute counts as not finished.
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

// The Traditional catalogue is Traditional throughout, also where the window's own texts were
// only ever given in Simplified characters (OpenCC's table is the reference).
TEST(Translations, TraditionalHoldsNoSimplifiedOnlyCharacter) {
  ASSERT_TRUE(voltarc::testing::SimplifiedOnlyCharacters().has_value())
      << "OpenCC's character table is missing: install the opencc package (scripts/setup)";
  std::size_t read = 0;
  for (const auto& file : TsFiles("zh_TW"))
    for (const auto& m : Messages(file)) {
      ++read;
      EXPECT_TRUE(voltarc::testing::SimplifiedOnlyIn(m.translation).empty())
          << m.file << " " << m.context << ": " << m.translation;
    }
  // More than 100 messages must be read, so a pass over no files or no messages fails.
  EXPECT_GT(read, 100u);
}

TEST(Translations, EveryLanguageHasTheSameMessages) {
  for (const auto& en : TsFiles("en")) {
    // The stem drops the six characters of _en.ts, so widget_en.ts gives widget, whose _zh_CN.ts
    // and _zh_TW.ts siblings must exist.
    const std::string stem = en.filename().string().substr(0, en.filename().string().size() - 6);
    for (const char* other : {"zh_CN", "zh_TW"}) {
      const auto path = en.parent_path() / (stem + "_" + other + ".ts");
      ASSERT_TRUE(std::filesystem::exists(path)) << path;
      std::vector<std::string> a, b;
      // Each message becomes context, newline, source; sorting both lists makes the comparison
      // ignore order, while duplicates still count.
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
        // The catalogue holds decoded text while these strings keep their XML entities, so text
        // containing '&' cannot be compared directly.
        if (m.source.find('&') != std::string::npos || m.translation.find('&') != std::string::npos) continue;  // escaped in XML
        // Translate must return exactly the .ts translation for the same context and source.
        EXPECT_EQ(Translate(m.context, m.source, language), m.translation) << m.file << " " << m.context << ": " << m.source;
      }
}

// The program's sources (core and windows) with their comments blanked out, so that only code
// remains; the simulator and the text machinery itself are left out.
struct Source {
  std::string path, code;
};

// Returns a copy of the same length in which every comment character becomes a space, with
// newlines inside block comments kept, so offsets and line breaks match the file. String and
// character literals are skipped along with their backslash escapes, so a // inside a literal is
// not taken for a comment; after a literal, the loop's ++i moves past its closing quote.
std::string WithoutComments(const std::string& s) {
  std::string out = s;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '"' || out[i] == '\'') {  // skip the literal
      const char q = out[i];
      for (++i; i < out.size() && out[i] != q; ++i)
        if (out[i] == '\\') ++i;
    } else if (out.compare(i, 2, "//") == 0) {
      for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
    } else if (out.compare(i, 2, "/*") == 0) {
      const std::size_t end = out.find("*/", i + 2);
      const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
      for (; i < stop; ++i)
        if (out[i] != '\n') out[i] = ' ';
    }
  }
  return out;
}

// Walks core and ui recursively for .cpp and .h files, skipping any whose parent folder is text,
// generator or sim. Each file is read whole and stored, comments blanked, under dir/filename, so
// files of the same name in different subfolders share one label.
std::vector<Source> ProgramSources() {
  std::vector<Source> out;
  for (const char* dir : {"core", "ui"}) {
    const auto root = std::filesystem::path(VOLTARC_TEST_DATA) / ".." / ".." / dir;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      const auto ext = e.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string folder = e.path().parent_path().filename().string();
      if (folder == "text" || folder == "generator" || folder == "sim") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream b;
      b << in.rdbuf();
      out.push_back({std::string(dir) + "/" + e.path().filename().string(), WithoutComments(b.str())});
    }
  }
  return out;
}

// The string literal at `at` (a '"'), its escapes decoded; `end` is set past it.
std::string Literal(const std::string& code, std::size_t at, std::size_t& end) {
  std::string out;
  std::size_t i = at + 1;
  for (; i < code.size() && code[i] != '"'; ++i) {
    if (code[i] == '\\' && i + 1 < code.size()) {
      const char e = code[++i];
      out += e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
    } else {
      out += code[i];
    }
  }
  end = i + 1;
  return out;
}

// One marked text found in code: file label, context and joined source. from is at the macro's
// name, and to is one past the first non-blank character after the last literal, normally its
// closing parenthesis.
struct Marked {
  std::string path, context, source;
  std::size_t from, to;  // the span of VOLTARC_TEXT(...) in the code
};

// Every VOLTARC_TEXT("context", "source" "...") of a source; adjacent literals are one source.
std::vector<Marked> MarkedTexts(const Source& s) {
  std::vector<Marked> out;
  for (std::size_t at = s.code.find("VOLTARC_TEXT("); at != std::string::npos; at = s.code.find("VOLTARC_TEXT(", at + 1)) {
    // A match preceded by a letter, digit or underscore is the tail of a longer name, not this
    // macro.
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(s.code[at - 1])) || s.code[at - 1] == '_')) continue;
    // The first quote after the macro opens the context literal; if no quote remains, no later
    // match can hold a text either.
    std::size_t i = s.code.find('"', at), end = 0;
    if (i == std::string::npos) break;
    Marked m{s.path, Literal(s.code, i, end), {}, at, 0};
    // Skips blanks and the comma to reach the source, then joins each adjacent literal, as the
    // compiler would.
    i = s.code.find_first_not_of(" \t\r\n,", end);
    while (i != std::string::npos && s.code[i] == '"') {
      m.source += Literal(s.code, i, end);
      i = s.code.find_first_not_of(" \t\r\n", end);
    }
    // With nothing after the literals, the span runs to the end of the code.
    m.to = i == std::string::npos ? s.code.size() : i + 1;
    if (m.context == "context") continue;  // the macro's own definition
    out.push_back(m);
  }
  return out;
}

// A text marked in the program and missing from the .ts files would show untranslated.
TEST(Translations, EveryMarkedTextOfTheProgramHasItsTranslations) {
  // Each marked text must appear in both the English and the Traditional Chinese catalogue under
  // its exact context and source, and its English rendering must hold no CJK. More than 200 marked
  // texts must be found, so an empty scan fails.
  std::size_t marked = 0;
  for (const Source& s : ProgramSources())
    for (const Marked& m : MarkedTexts(s)) {
      ++marked;
      for (TextLanguage language : {TextLanguage::English, TextLanguage::TraditionalChinese}) {
        const auto entries = CatalogueEntries(language);
        const bool found = std::any_of(entries.begin(), entries.end(), [&](const CatalogueEntry& e) {
          return e.context == m.context && e.source == m.source;
        });
        EXPECT_TRUE(found) << m.path << ": " << m.context << ": " << m.source << " (language " << int(language) << ")";
      }
      EXPECT_FALSE(HasCjk(Translate(m.context, m.source, TextLanguage::English))) << m.path << ": " << m.source;
    }
  EXPECT_GT(marked, 200u);
}

// The core writes no Chinese but through a marked text: a plain literal would reach the user
// untranslated.
TEST(Translations, TheCoreWritesChineseOnlyInMarkedTexts) {
  // Checks only core/ sources: any double-quoted literal holding CJK must start inside a
  // VOLTARC_TEXT span.
  for (const Source& s : ProgramSources()) {
    if (s.path.rfind("core/", 0) != 0) continue;
    const std::vector<Marked> marked = MarkedTexts(s);
    for (std::size_t at = s.code.find('"'); at != std::string::npos; at = s.code.find('"', at)) {
      // A '"' character literal is not a string: it is stepped over, or its quote would open a
      // literal that runs on to the next quote.
      if (at > 0 && s.code[at - 1] == '\'' && at + 1 < s.code.size() && s.code[at + 1] == '\'') {  // '"'
        at += 2;
        continue;
      }
      std::size_t end = 0;
      const std::string literal = Literal(s.code, at, end);
      const bool inMarked =
          std::any_of(marked.begin(), marked.end(), [&](const Marked& m) { return at > m.from && at < m.to; });
      EXPECT_TRUE(inMarked || !HasCjk(literal)) << s.path << ": " << literal;
      // The search continues past the literal's closing quote.
      at = end;
    }
  }
}

// A text with its expected renderings; chinese is both its own Chinese() and its Simplified
// rendering.
struct RenderCase {
  const char* name;
  Text text;
  const char* chinese;
  const char* english;
  const char* traditional;
};

TEST(Text, RendersOneTemplateWithItsArguments) {
  // The cases cover numbered arguments, a nested Text argument rendered in the target language,
  // Verbatim text left as it is, an argument holding %2 not being substituted again, and an
  // unknown context falling back to the Chinese source.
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
  // %1 may repeat; %3 with only one argument stays; a % with no digit stays; an argument's own %1
  // is not scanned again, since replacements go in one pass.
  EXPECT_EQ(FillArgs("%1-%2-%1", {"a", "b"}), "a-b-a");
  EXPECT_EQ(FillArgs("%3 stays", {"a"}), "%3 stays");
  EXPECT_EQ(FillArgs("100%", {"a"}), "100%");
  EXPECT_EQ(FillArgs("%1", {"%1"}), "%1");
}

}  // namespace
}  // namespace voltarc
