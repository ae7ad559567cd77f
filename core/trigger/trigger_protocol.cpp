/*
 * Names each trigger protocol and finds the register that sets its level.
 */
#include "core/trigger/trigger_protocol.h"

namespace voltarc::trigger {

const char* ProtocolName(Protocol p) {
  switch (p) {
#define X(name, value, text) \
  case Protocol::name: return text;
    VOLTARC_TRIGGER_PROTOCOLS(X)
#undef X
  }
  return "unknown";
}

std::optional<TriggerReg> LevelRegister(Protocol p) {
  const int v = int(p);
  if (v < int(Protocol::Qc2) || v > int(Protocol::Sfcp)) return std::nullopt;
  // Offset from 0xB154: Scp (4) gives 0xB157.
  return TriggerReg(std::uint16_t(TriggerReg::LevelQc2) + v - 1);
}

}  // namespace voltarc::trigger
