// Build tool: writes the C++ table of core/text/catalogue.h from Qt Linguist .ts files.
//   ts_catalogue <output.cpp> <file.ts>...
// Only finished translations into en and zh_TW are kept; the zh_CN files are the sources.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Entry {
  std::string context, source, translation;
};

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const std::size_t end = s.find(';', i);
    if (end == std::string::npos) {
      out += s[i];
      continue;
    }
    const std::string name = s.substr(i + 1, end - i - 1);
    unsigned long cp = 0;
    bool isCode = false;
    if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "amp") out += '&';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else if (!name.empty() && name[0] == '#') {
      cp = name.size() > 1 && (name[1] == 'x' || name[1] == 'X') ? std::stoul(name.substr(2), nullptr, 16)
                                                                  : std::stoul(name.substr(1), nullptr, 10);
      isCode = true;
    } else {
      out += s.substr(i, end - i + 1);
    }
    if (isCode) {
      if (cp < 0x80) {
        out += char(cp);
      } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
      } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
      }
    }
    i = end;
  }
  return out;
}

// The text between <tag ...> and </tag> after `from`, or nothing when the element is empty
// or missing before `limit`. `attributes` receives the opening tag.
bool Element(const std::string& xml, const std::string& tag, std::size_t from, std::size_t limit, std::string& text,
             std::string& attributes) {
  std::size_t open = from;
  for (;;) {
    open = xml.find("<" + tag, open);
    if (open == std::string::npos || open >= limit) return false;
    const char next = xml[open + 1 + tag.size()];
    if (next == '>' || next == ' ' || next == '/') break;
    ++open;
  }
  const std::size_t close = xml.find('>', open);
  attributes = xml.substr(open, close - open);
  if (!attributes.empty() && attributes.back() == '/') {
    text.clear();
    return true;
  }
  const std::size_t end = xml.find("</" + tag + ">", close);
  if (end == std::string::npos || end > limit) return false;
  text = Unescape(xml.substr(close + 1, end - close - 1));
  return true;
}

std::string Literal(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\%03o", c);
      out += b;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: ts_catalogue <output.cpp> <file.ts>...\n";
    return 2;
  }
  std::map<std::string, std::vector<Entry>> byLanguage{{"en", {}}, {"zh_TW", {}}};
  for (int a = 2; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    if (!in) {
      std::cerr << "ts_catalogue: cannot read " << argv[a] << "\n";
      return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string xml = buffer.str();
    const std::size_t ts = xml.find("<TS");
    const std::size_t lang = xml.find("language=\"", ts);
    if (ts == std::string::npos || lang == std::string::npos) continue;
    const std::string language = xml.substr(lang + 10, xml.find('"', lang + 10) - lang - 10);
    auto found = byLanguage.find(language);
    if (found == byLanguage.end()) continue;
    std::size_t pos = 0;
    while ((pos = xml.find("<context>", pos)) != std::string::npos) {
      const std::size_t contextEnd = xml.find("</context>", pos);
      std::string name, attributes;
      Element(xml, "name", pos, contextEnd, name, attributes);
      std::size_t m = pos;
      while ((m = xml.find("<message", m)) != std::string::npos && m < contextEnd) {
        const std::size_t messageEnd = xml.find("</message>", m);
        std::string source, translation, sourceTag, translationTag;
        if (Element(xml, "source", m, messageEnd, source, sourceTag) &&
            Element(xml, "translation", m, messageEnd, translation, translationTag) && !translation.empty() &&
            translationTag.find("type=") == std::string::npos)
          found->second.push_back({name, source, translation});
        m = messageEnd;
      }
      pos = contextEnd;
    }
  }
  std::ostringstream out;
  out << "// Generated by ts_catalogue from translations/*.ts; do not edit.\n"
         "#include \"core/text/catalogue.h\"\n\nnamespace voltarc {\nnamespace {\n\n";
  for (auto& [language, entries] : byLanguage) {
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
      return std::tie(x.context, x.source) < std::tie(y.context, y.source);
    });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& x, const Entry& y) {
                                return x.context == y.context && x.source == y.source;
                              }),
                  entries.end());
    out << "constexpr CatalogueEntry k_" << language << "[] = {\n";
    for (const Entry& e : entries)
      out << "    {" << Literal(e.context) << ", " << Literal(e.source) << ", " << Literal(e.translation) << "},\n";
    if (entries.empty()) out << "    {\"\", \"\", \"\"},\n";
    out << "};\n\n";
  }
  out << "}  // namespace\n\n"
         "std::span<const CatalogueEntry> CatalogueEntries(TextLanguage language) {\n"
         "  switch (language) {\n"
         "    case TextLanguage::English: return k_en;\n"
         "    case TextLanguage::TraditionalChinese: return k_zh_TW;\n"
         "    case TextLanguage::SimplifiedChinese: break;\n"
         "  }\n"
         "  return {};\n"
         "}\n\n}  // namespace voltarc\n";
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << out.str();
  return file ? 0 : 1;
}
