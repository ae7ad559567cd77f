/*
 * Dispatches replies to handlers registered by key or, for bootloader replies, to every bootloader
 * handler. Entries hold only a weak reference to the alive flag made at registration and handed to
 * the Registration; once it expires the entry receives nothing more and is erased at the next
 * Route or RouteBoot.
 */
#include "core/link/router.h"

#include <algorithm>

namespace voltarc {

bool ReplyKey::Matches(const ReplyView& r) const {
  if (!r.Is(cmd)) return false;
  // Identification replies skip the address test, since they carry the code where the address
  // would be; a key without an address matches any.
  if (address && cmd != proto::Cmd::Identify && r.address() != *address) return false;
  const std::uint8_t s = r.selector();
  // Inclusive range: first 2 and last 4 accept selectors 2, 3 and 4.
  return s >= first && s <= last;
}

ReplyRouter::Registration ReplyRouter::Register(const ReplyKey& key, std::string name, Handler handler) {
  auto alive = std::make_shared<bool>(true);
  entries_.push_back({key, std::move(name), std::move(handler), alive});
  return Registration(alive);
}

ReplyRouter::Registration ReplyRouter::RegisterBoot(std::string name, BootHandler handler) {
  auto alive = std::make_shared<bool>(true);
  boot_.push_back({std::move(name), std::move(handler), alive});
  return Registration(alive);
}

int ReplyRouter::Route(const ReplyView& reply) {
  std::erase_if(entries_, [](const Entry& e) { return e.alive.expired(); });
  // A handler may register or unregister others: walk a snapshot of the matches.
  std::vector<std::pair<Handler, std::weak_ptr<bool>>> hits;
  for (const Entry& e : entries_)
    if (e.key.Matches(reply)) hits.emplace_back(e.handler, e.alive);
  int n = 0;
  for (auto& [h, alive] : hits)
    if (!alive.expired()) {
      h(reply);
      ++n;
    }
  // How many handlers ran; 0 means no one took the reply.
  return n;
}

int ReplyRouter::RouteBoot(const BootReply& reply) {
  std::erase_if(boot_, [](const BootEntry& e) { return e.alive.expired(); });
  std::vector<std::pair<BootHandler, std::weak_ptr<bool>>> hits;
  for (const BootEntry& e : boot_) hits.emplace_back(e.handler, e.alive);
  int n = 0;
  for (auto& [h, alive] : hits)
    if (!alive.expired()) {
      h(reply);
      ++n;
    }
  return n;
}

std::vector<std::string> ReplyRouter::Receivers(const ReplyView& reply) const {
  std::vector<std::string> out;
  for (const Entry& e : entries_)
    if (!e.alive.expired() && e.key.Matches(reply)) out.push_back(e.name);
  return out;
}

}  // namespace voltarc
