// Registers and values of the meter's fast-charge trigger (command 0x31, 0xB150-0xB159).
// A write payload is 0x01 and one value byte; a read payload is 0x03 and one argument byte.
#pragma once
#include <cstdint>
#include <optional>

namespace voltarc::trigger {

enum class TriggerReg : std::uint16_t {
  Detect = 0xB150,     // write 9 (QC class) or 17 (SFCP) to start; read with the same value to poll
  DetectAll = 0xB151,  // write 0: the meter tries every protocol by itself
  Exit = 0xB152,       // write 1: leave trigger mode
  Select = 0xB153,     // write protocol 1-5; read with argument 1 to poll
  LevelQc2 = 0xB154,   // 0 5 V, 1 9 V, 2 12 V, 3 20 V
  StepQc3 = 0xB155,    // 1 one step up, 0 one step down
  LevelFcp = 0xB156,   // 0 5 V, 1 9 V, 2 12 V
  LevelScp = 0xB157,   // 50-255
  LevelAfc = 0xB158,   // 0 5 V, 1 9 V, 2 12 V
  LevelSfcp = 0xB159,  // 0 5 V, 1 9 V, 2 12 V
};
inline constexpr std::uint16_t kTriggerRegFirst = 0xB150;
inline constexpr std::uint16_t kTriggerRegLast = 0xB159;

// The panel's protocol value; the detection values double as what is written to 0xB150.
// One list gives the enum and the names used in logs and tests.
#define VOLTARC_TRIGGER_PROTOCOLS(X)        \
  X(None, 0, "none")                        \
  X(Qc2, 1, "QC2.0")                        \
  X(Qc3, 2, "QC3.0")                        \
  X(Fcp, 3, "FCP")                          \
  X(Scp, 4, "SCP")                          \
  X(Afc, 5, "AFC")                          \
  X(Sfcp, 6, "SFCP")                        \
  X(DetectingQcClass, 9, "detecting QC class") \
  X(DetectingSfcp, 17, "detecting SFCP")

enum class Protocol : std::uint8_t {
#define X(name, value, text) name = value,
  VOLTARC_TRIGGER_PROTOCOLS(X)
#undef X
};
const char* ProtocolName(Protocol p);

// Values in the meter's replies.
inline constexpr std::uint8_t kDetectStarted = 2;       // write ack of 0xB150
inline constexpr std::uint8_t kDetectBusy = 9;          // 0xB150 read: still detecting
inline constexpr std::uint8_t kQcClassFound = 10;       // 0xB150 read
inline constexpr std::uint8_t kSfcpFound = 6;           // 0xB150 read (also 18)
inline constexpr std::uint8_t kSfcpFoundAlt = 18;
inline constexpr std::uint8_t kNothingFound = 8;        // 0xB150 read (also 11)
inline constexpr std::uint8_t kNothingFoundAlt = 11;
inline constexpr std::uint8_t kSelectAccepted = 2;      // write ack of 0xB153: active at once
inline constexpr std::uint8_t kSelectBusy = 10;         // 0xB153 read
inline constexpr std::uint8_t kSelectFailed = 8;        // 0xB153 read (also 11)
inline constexpr std::uint8_t kSelectFailedAlt = 11;
inline constexpr std::uint8_t kDetectAllStarted = 1;    // write ack of 0xB151
inline constexpr std::uint8_t kSelectPollArgument = 1;
inline constexpr std::uint8_t kExitValue = 1;
inline constexpr std::uint8_t kDetectAllValue = 0;
inline constexpr std::uint8_t kQc3StepUp = 1;
inline constexpr std::uint8_t kQc3StepDown = 0;

// SCP slider range (register 0xB157) and where it starts when SCP becomes active.
inline constexpr int kScpMin = 50;
inline constexpr int kScpMax = 255;
inline constexpr int kScpTickFrequency = 20;
inline constexpr int kScpStartPosition = 139;

// The level register of a protocol: 1-6 give 0xB154-0xB159; nothing for the others.
std::optional<TriggerReg> LevelRegister(Protocol p);

}  // namespace voltarc::trigger
