// The reply router: features register the replies they take by (command, address,
// selector range) and receive each matching reply, in registration order, on the
// control thread. A registration ends when its handle is destroyed.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/link/reply.h"

namespace voltarc {

struct ReplyKey {
  proto::Cmd cmd;
  std::optional<std::uint16_t> address;  // nothing: any address
  std::uint8_t first = 0;                // selector range (index, operation or code)
  std::uint8_t last = 255;
  bool Matches(const ReplyView& r) const;
};

class ReplyRouter {
 public:
  using Handler = std::function<void(const ReplyView&)>;
  using BootHandler = std::function<void(const BootReply&)>;

  // Ends its registration when destroyed or reset. Movable, not copyable.
  class Registration {
   public:
    Registration() = default;
    Registration(Registration&&) noexcept = default;
    Registration& operator=(Registration&&) noexcept = default;
    ~Registration() = default;
    void Reset() { alive_.reset(); }
    explicit operator bool() const { return alive_ != nullptr; }

   private:
    friend class ReplyRouter;
    explicit Registration(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
    std::shared_ptr<bool> alive_;
  };

  [[nodiscard]] Registration Register(const ReplyKey& key, std::string name, Handler handler);
  [[nodiscard]] Registration RegisterBoot(std::string name, BootHandler handler);

  // Hands the reply to every live registration that matches; returns how many took it.
  int Route(const ReplyView& reply);
  int RouteBoot(const BootReply& reply);
  // Names of the live registrations that would take `reply` (for tests and traces).
  std::vector<std::string> Receivers(const ReplyView& reply) const;

 private:
  struct Entry {
    ReplyKey key;
    std::string name;
    Handler handler;
    std::weak_ptr<bool> alive;
  };
  struct BootEntry {
    std::string name;
    BootHandler handler;
    std::weak_ptr<bool> alive;
  };
  std::vector<Entry> entries_;
  std::vector<BootEntry> boot_;
};

}  // namespace voltarc
