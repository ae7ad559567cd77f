// The PD message decoder: one record to the tree of text lines the analyser shows, the
// PDO list entries and the PPS slider range a capabilities message sets.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/pd/pd_record.h"
#include "core/pd/pd_store.h"
#include "core/pd/pd_tree.h"
#include "core/text/catalogue.h"

namespace voltarc::pd {

// An entry of the PDO list: its text, the PDO and its 1-based position in the message.
struct PdoEntry {
  std::string text;
  std::uint32_t pdo = 0;
  int position = 0;
  friend bool operator==(const PdoEntry&, const PdoEntry&) = default;
};

// Range of the programmable-supply slider, in millivolts.
struct PpsSlider {
  int minMv = 0;
  int maxMv = 0;
  int tickFrequency = 0;
  int positionMv = 0;
  friend bool operator==(const PpsSlider&, const PpsSlider&) = default;
};

struct DecodedRecord {
  std::vector<TreeItem> roots;
  bool capabilities = false;           // the PDO list is refilled with `pdoList`
  std::vector<PdoEntry> pdoList;
  std::optional<PpsSlider> slider;     // set by the last programmable-supply PDO
  std::vector<Text> logLines;          // the log box is emptied, then these appended
};

inline constexpr TextSource kPdoListHint = VOLTARC_TEXT("PdAnalyserWindow", "双击PDO列表内容进行请求");

// Decodes `record`; a Request is read against the PDO its position named when it arrived.
DecodedRecord DecodeRecord(const PdCaptureRecord& record, const RequestContext& context = {});

// The tree as indented text in `language`: one item per line, two spaces per level.
std::string TreeText(const std::vector<TreeItem>& roots, TextLanguage language);

}  // namespace voltarc::pd
