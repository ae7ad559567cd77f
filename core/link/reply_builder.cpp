/*
 * Writes the meter's reports field by field through layout::PutRaw and PutValue. The constructor
 * sets the application header, Identify and Register add their own header field, and the chained
 * setters fill the rest. RegisterReply and BootReplyReport return finished reports directly.
 */
#include "core/link/reply_builder.h"

#include <algorithm>

namespace voltarc {

namespace {

std::span<std::uint8_t> Span(proto::InReport& r) { return {r.data(), r.size()}; }

}  // namespace

ReplyBuilder::ReplyBuilder(std::uint8_t cmd, std::uint16_t address, std::uint8_t index) {
  const auto& h = layout::kReplyHeader;
  // r_ starts zeroed, so every field not set stays 0.
  layout::PutRaw(Span(r_), h.marker, proto::kAppReply);
  layout::PutRaw(Span(r_), h.length, layout::kReplyLength);
  layout::PutRaw(Span(r_), h.command, cmd);
  layout::PutRaw(Span(r_), h.address, address);
  layout::PutRaw(Span(r_), h.index, index);
}

ReplyBuilder ReplyBuilder::Identify(std::uint8_t code) {
  // Address and index are 0; the code is then written into its own header field.
  ReplyBuilder b(proto::Cmd::Identify, 0, 0);
  layout::PutRaw(b.bytes(), layout::kReplyHeader.code, code);
  return b;
}

ReplyBuilder ReplyBuilder::Register(std::uint16_t reg, std::uint8_t operation) {
  ReplyBuilder b(proto::Cmd::RegisterAccess, reg, 0);
  layout::PutRaw(b.bytes(), layout::kRegisterReply.operation, operation);
  return b;
}

ReplyBuilder& ReplyBuilder::Raw(const layout::Field& f, std::int64_t raw) {
  layout::PutRaw(Span(r_), f, raw);
  return *this;
}

ReplyBuilder& ReplyBuilder::Value(const layout::Field& f, double value) {
  layout::PutValue(Span(r_), f, value);
  return *this;
}

ReplyBuilder& ReplyBuilder::Bytes(int offset, std::span<const std::uint8_t> bytes) {
  // An offset outside the report writes nothing, and a span running past the end is cut: 4 bytes
  // at kInReportSize - 1 copy 1.
  if (offset < 0 || offset >= proto::kInReportSize) return *this;
  const std::size_t n = std::min(bytes.size(), std::size_t(proto::kInReportSize - offset));
  std::copy_n(bytes.begin(), n, r_.begin() + offset);
  return *this;
}

proto::InReport RegisterReply(std::uint16_t reg, std::uint8_t operation, std::uint8_t value) {
  // The builder converts to InReport through its conversion operator.
  return ReplyBuilder::Register(reg, operation).Raw(layout::kRegisterReply.value, value);
}

proto::InReport BootReplyReport(std::uint8_t type, std::uint8_t status) {
  // Only marker, type and status are set on a zeroed report; no application header is written.
  proto::InReport r{};
  const std::span<std::uint8_t> b(r.data(), r.size());
  layout::PutRaw(b, layout::kBootReply.marker, proto::kBootReply);
  layout::PutRaw(b, layout::kBootReply.type, type);
  layout::PutRaw(b, layout::kBootReply.status, status);
  return r;
}

}  // namespace voltarc
