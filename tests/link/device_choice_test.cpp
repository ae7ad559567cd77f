#include <gtest/gtest.h>

#include "core/link/device_choice.h"

namespace voltarc {
namespace {

TEST(DeviceChoice, PathThenSerialThenIndex) {
  // A serial that reads as an index, and a meter without a serial.
  const std::vector<HidInterfaceInfo> meters = {
      {"/dev/hidraw3", 0x0483, 0x5750, "VOLTHOUND", "APP", "1"},
      {"/dev/hidraw7", 0x0416, 0x5F50, "VOLTHOUND", "BOOT", ""},
      {"/dev/hidraw9", 0x0483, 0x5750, "VOLTHOUND", "APP", "AB12"},
  };
  struct Case {
    std::string choice;
    std::optional<std::size_t> expected;
  };
  for (const Case& c : std::vector<Case>{
           {"/dev/hidraw7", 1},
           {"AB12", 2},
           {"1", 0},   // the serial "1" before the index 1
           {"0", 0},
           {"2", 2},
           {"3", std::nullopt},
           {"", std::nullopt},   // an empty serial matches nothing
           {"ab12", std::nullopt},
           {"/dev/hidraw", std::nullopt},
           {"-1", std::nullopt},
           {"1x", std::nullopt},
       })
    EXPECT_EQ(MatchDevice(meters, c.choice), c.expected) << c.choice;
  EXPECT_EQ(MeterName(meters[1]), "/dev/hidraw7");
  EXPECT_EQ(MeterName(meters[2]), "AB12");
  EXPECT_TRUE(InBootloader(meters[1]));
  EXPECT_FALSE(InBootloader(meters[0]));
}

}  // namespace
}  // namespace voltarc
