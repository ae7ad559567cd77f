// The decode tree the analyser shows: text lines, some expanded, each able to say which
// values of the structured decode it shows, so that the two decodes can be held together.
#pragma once
#include <string>
#include <vector>

#include "core/pd/pd_json.h"
#include "core/text/text.h"

namespace voltarc::pd {

// A value a tree line shows: where it sits in the structured decode ("objects/2/voltage_v",
// "header/revision") and the value as the line shows it; a number with `decimals` >= 0 is
// shown rounded to that many decimals.
struct ShownValue {
  std::string path;
  Json value;
  int decimals = -1;
};

struct TreeItem {
  Text text;
  bool expanded = false;
  std::vector<TreeItem> children;
  std::vector<ShownValue> shows;
};

}  // namespace voltarc::pd
