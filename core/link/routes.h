// Every reply the program takes, by (command, address, selector range): the routing
// table of the meter's protocol in one place. A feature registers the rows it needs:
//   router.Register(routes::kSettingsBlocks, "meter settings", handler);
// The selector is byte 5 (block index or register operation), or byte 3 (the echoed
// step) for identification.
#pragma once
#include "core/link/router.h"

namespace voltarc::routes {

using proto::Cmd;
using proto::kAddrConfig;
using proto::kAddrLive;

inline constexpr std::uint8_t Sel(proto::LiveIndex i) { return std::uint8_t(i); }

// Identification echoes of command 0x10, steps 2 to 4 (lifecycle).
inline const ReplyKey kIdentifyEcho{Cmd::Identify, std::nullopt, 2, 4};

// Block reads at 0x0B05.
inline const ReplyKey kLiveData{Cmd::BlockRead, kAddrLive, Sel(proto::LiveIndex::Live), Sel(proto::LiveIndex::Live)};
inline const ReplyKey kLiveAny{Cmd::BlockRead, kAddrLive, Sel(proto::LiveIndex::Live), Sel(proto::LiveIndex::LiveShort)};
inline const ReplyKey kRecordPacket{Cmd::BlockRead, kAddrLive, Sel(proto::LiveIndex::RecordPacket),
                                    Sel(proto::LiveIndex::RecordPacket)};
inline const ReplyKey kPdRegisterDump{Cmd::BlockRead, kAddrLive, Sel(proto::LiveIndex::PdRegisters),
                                      Sel(proto::LiveIndex::PdRegisters)};
inline const ReplyKey kPdStatus{Cmd::BlockRead, kAddrLive, Sel(proto::LiveIndex::PdStatus),
                                Sel(proto::LiveIndex::PdStatus)};
inline const ReplyKey kPdCapture{Cmd::BlockRead, kAddrLive, Sel(proto::LiveIndex::PdCapture),
                                 Sel(proto::LiveIndex::PdCapture)};
inline const ReplyKey kFastBlock{Cmd::BlockRead, kAddrLive, Sel(proto::LiveIndex::FastBlock),
                                 Sel(proto::LiveIndex::FastBlock)};

// Configuration memory at 0xF180: blocks read and written.
inline const ReplyKey kCalibrationBlocks{Cmd::BlockRead, kAddrConfig, 0, 1};
inline const ReplyKey kIdentifyBlocks{Cmd::BlockRead, kAddrConfig, 0, 3};
inline const ReplyKey kSettingsBlocks{Cmd::BlockRead, kAddrConfig, 4, 6};
inline const ReplyKey kCalibrationWritten{Cmd::BlockWrite, kAddrConfig, 0, 1};
// The meter settings: block 0 (the settings record) read and written, and block 6, the last
// group block of a write, written.
inline const ReplyKey kSettingsRecord{Cmd::BlockRead, kAddrConfig, 0, 0};
inline const ReplyKey kSettingsRecordWritten{Cmd::BlockWrite, kAddrConfig, 0, 0};
inline const ReplyKey kLastGroupBlockWritten{Cmd::BlockWrite, kAddrConfig, 6, 6};

// Register access (0x31): one register's write acknowledgement or read reply.
inline ReplyKey RegisterWritten(proto::Reg r) {
  return {Cmd::RegisterAccess, std::uint16_t(r), proto::kRegWrite, proto::kRegWrite};
}
inline ReplyKey RegisterRead(proto::Reg r) {
  return {Cmd::RegisterAccess, std::uint16_t(r), proto::kRegRead, proto::kRegRead};
}
// A register's write acknowledgement and its read reply alike (the trigger's registers).
inline ReplyKey RegisterAnswered(std::uint16_t r) { return {Cmd::RegisterAccess, r, proto::kRegWrite, proto::kRegRead}; }

// The PD analyser's mode, as the meter reports it.
inline const ReplyKey kAnalyserModeReport = RegisterRead(proto::Reg::AnalyserMode);

}  // namespace voltarc::routes
