// User-visible texts of the core, translated by the front ends.
//
// The core writes its texts in Simplified Chinese, as the meter's own program does. Each
// is marked where it is written:
//
//   Text(VOLTARC_TEXT("Recording", "电压低于%1V")).Arg(FormatFixed(volts, 3))
//
// lupdate extracts every VOLTARC_TEXT (an alias of QT_TRANSLATE_NOOP) into the .ts files of
// translations/, where the English and Traditional Chinese translations live. The windows
// render a Text with QCoreApplication::translate, the command line with the English
// catalogue compiled from the same .ts files (core/text/catalogue.h); Chinese() gives the
// Simplified text character for character, for files whose format holds it.
#pragma once
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace voltarc {

enum class TextLanguage { SimplifiedChinese, TraditionalChinese, English };

// A translatable text as written in the source: its translation context and its
// Simplified Chinese template, with %1..%9 where arguments go.
struct TextSource {
  const char* context;
  const char* source;
};

#define VOLTARC_TEXT(context, source) (::voltarc::TextSource{context, source})

// A message: a template (translatable, or verbatim such as a file name or a number) and
// its arguments, themselves texts. Numbers are formatted before they become arguments.
class Text {
 public:
  Text() = default;
  Text(TextSource source) : context_(source.context), source_(source.source) {}  // NOLINT: implicit on purpose

  // Not translated: shown as written (names, paths, numbers, texts of the meter). With
  // arguments, its %1..%9 are filled all the same ("%1 √").
  static Text Verbatim(std::string text);

  Text& Arg(Text value);
  Text& Arg(std::string value) { return Arg(Verbatim(std::move(value))); }
  Text& Arg(const char* value) { return Arg(Verbatim(value)); }
  Text& Arg(long long value) { return Arg(std::to_string(value)); }
  Text& Arg(int value) { return Arg(static_cast<long long>(value)); }
  Text& Arg(unsigned long long value) { return Arg(std::to_string(value)); }

  bool empty() const { return source_.empty() && args_.empty(); }
  bool translatable() const { return context_ != nullptr; }
  const char* context() const { return context_; }
  const std::string& source() const { return source_; }
  const std::vector<Text>& args() const { return args_; }

  // In Simplified Chinese, as the core writes it.
  std::string Chinese() const;

  // Tests compare what the core wrote.
  friend bool operator==(const Text& a, std::string_view b) { return a.Chinese() == b; }
  friend bool operator==(const Text& a, const Text& b) { return a.Chinese() == b.Chinese(); }

 private:
  const char* context_ = nullptr;
  std::string source_;
  std::vector<Text> args_;
};

// `pattern` with %1..%9 replaced by `args` in one pass (an argument's own % signs stay);
// a % with no argument of its number stays as written.
std::string FillArgs(std::string_view pattern, const std::vector<std::string>& args);

// The fixed captions of the message boxes: notice and error notice.
inline constexpr TextSource kMessageNotice = VOLTARC_TEXT("Messages", "提示");
inline constexpr TextSource kMessageError = VOLTARC_TEXT("Messages", "错误提示");

// Both a Text's Chinese in test failure messages.
void PrintTo(const Text& text, std::ostream* out);

}  // namespace voltarc
