/*
 * Presents several SimTransports as one Transport. Enumeration merges every meter's devices, while
 * Open, Write, Read and the strings forward to whichever meter was opened last. The open meter is
 * held in an atomic pointer that Open and Close swap. Host events are gathered from all meters in
 * order.
 */
#include "core/sim/sim_meters.h"

#include "core/link/protocol.h"

namespace voltarc::sim {

SimMeters::SimMeters(std::vector<std::unique_ptr<SimTransport>> meters) : owned_(std::move(meters)) {
  for (auto& m : owned_) meters_.push_back(m.get());
}

std::vector<HidInterfaceInfo> SimMeters::Enumerate() {
  std::vector<HidInterfaceInfo> out;
  for (std::size_t k = 0; k < meters_.size(); ++k)
    for (auto& itf : meters_[k]->Enumerate())
      // Each meter's bus has the same keyboard: list it once.
      if (k == 0 || proto::IsMeterIdentity(itf.vendorId, itf.productId)) out.push_back(std::move(itf));
  return out;
}

LinkStatus SimMeters::Open(const std::string& path) {
  // Closing first means a failed Open leaves no meter open.
  Close();
  for (SimTransport* m : meters_) {
    LinkStatus r = m->Open(path);
    if (r) open_.store(m);
    // NotFound means another meter may own the path, so the search continues. Success or any other
    // error, such as permission denied, ends the search.
    if (r || r.error().kind != LinkErrorKind::NotFound) return r;
  }
  return MakeLinkError(LinkErrorKind::NotFound, path, "no such device");
}

void SimMeters::Close() {
  // exchange clears the pointer before closing, so only one caller closes a given meter.
  if (SimTransport* m = open_.exchange(nullptr)) m->Close();
}

bool SimMeters::IsOpen() const {
  SimTransport* m = open_.load();
  return m && m->IsOpen();
}

LinkStatus SimMeters::Write(const proto::OutReport& report) {
  SimTransport* m = open_.load();
  return m ? m->Write(report) : MakeLinkError(LinkErrorKind::WriteFailed, {}, "the device is gone");
}

LinkResult<int> SimMeters::Read(proto::InReport& report, int timeoutMs) {
  SimTransport* m = open_.load();
  return m ? m->Read(report, timeoutMs) : MakeLinkError(LinkErrorKind::Closed);
}

std::string SimMeters::ProductString() {
  SimTransport* m = open_.load();
  return m ? m->ProductString() : std::string();
}

std::string SimMeters::ManufacturerString() {
  SimTransport* m = open_.load();
  return m ? m->ManufacturerString() : std::string();
}

std::vector<HostEvent> SimMeters::TakeHostEvents() {
  std::vector<HostEvent> out;
  for (auto& m : meters_)
    for (auto& ev : m->TakeHostEvents()) out.push_back(std::move(ev));
  return out;
}

}  // namespace voltarc::sim
