// hidapi implementation of the transport port.
//
// Report-id convention: the meter uses unnumbered reports. hidapi takes byte 0 of a
// write buffer as the report id, and on hidraw passes the buffer to the kernel as is,
// so the 64-byte output report (marker in byte 0) is handed over unchanged. hidapi
// delivers unnumbered input reports without a report-id byte, so the first byte read
// (the 0xAA or 0x02 marker) lands at offset 0 of the 65-byte input report, which is
// what the rest of the program expects.
#include <hidapi/hidapi.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "core/link/transport.h"

namespace voltarc {
namespace {

std::string Narrow(const wchar_t* w) {
  std::string out;
  if (!w) return out;
  std::mbstate_t st{};
  char buf[8];
  for (; *w; ++w) {
    const std::size_t n = std::wcrtomb(buf, *w, &st);
    if (n == std::size_t(-1)) {
      out.push_back('?');
      st = {};
    } else {
      out.append(buf, n);
    }
  }
  return out;
}

class HidapiTransport final : public Transport {
 public:
  HidapiTransport() { initOk_ = hid_init() == 0; }
  ~HidapiTransport() override {
    Close();
    hid_exit();
  }

  std::vector<HidInterfaceInfo> Enumerate() override {
    std::vector<HidInterfaceInfo> out;
    if (!initOk_) return out;
    hid_device_info* list = hid_enumerate(0, 0);
    for (auto* d = list; d; d = d->next) {
      HidInterfaceInfo info;
      info.path = d->path ? d->path : "";
      info.vendorId = d->vendor_id;
      info.productId = d->product_id;
      info.product = Narrow(d->product_string);
      info.manufacturer = Narrow(d->manufacturer_string);
      info.serial = Narrow(d->serial_number);
      out.push_back(std::move(info));
    }
    hid_free_enumeration(list);
    return out;
  }

  LinkStatus Open(const std::string& path) override {
    Close();
    if (!initOk_) return MakeLinkError(LinkErrorKind::NotFound, path, "hidapi could not start");
    dev_ = hid_open_path(path.c_str());
    if (dev_) return Done{};
    const std::string reason = Narrow(hid_error(nullptr));
    // hidapi does not say why; the node's access rights do (hidraw nodes are root's by
    // default, the usual reason a meter cannot be opened).
    if (::access(path.c_str(), F_OK) != 0) return MakeLinkError(LinkErrorKind::NotFound, path, reason);
    if (::access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM))
      return MakeLinkError(LinkErrorKind::PermissionDenied, path, std::strerror(errno));
    return MakeLinkError(LinkErrorKind::Busy, path, reason.empty() ? "the device could not be opened" : reason);
  }
  void Close() override {
    if (dev_) hid_close(dev_);
    dev_ = nullptr;
  }
  bool IsOpen() const override { return dev_ != nullptr; }

  LinkStatus Write(const proto::OutReport& report) override {
    if (!dev_) return MakeLinkError(LinkErrorKind::Closed);
    if (hid_write(dev_, report.data(), report.size()) >= 0) return Done{};
    return MakeLinkError(LinkErrorKind::WriteFailed, {}, Narrow(hid_error(dev_)));
  }

  LinkResult<int> Read(proto::InReport& report, int timeoutMs) override {
    if (!dev_) return MakeLinkError(LinkErrorKind::Closed);
    const int n = hid_read_timeout(dev_, report.data(), report.size(), timeoutMs);
    if (n < 0) return MakeLinkError(LinkErrorKind::ReadFailed, {}, Narrow(hid_error(dev_)));
    return n;
  }

  std::string ProductString() override { return String(&hid_get_product_string); }
  std::string ManufacturerString() override { return String(&hid_get_manufacturer_string); }

 private:
  std::string String(int (*get)(hid_device*, wchar_t*, size_t)) {
    if (!dev_) return {};
    wchar_t buf[101] = {};  // 101 wide characters, zeroed before each query
    if (get(dev_, buf, 100) != 0) return {};
    return Narrow(buf);
  }

  bool initOk_ = false;
  hid_device* dev_ = nullptr;
};

}  // namespace

std::unique_ptr<Transport> MakeHidapiTransport() { return std::make_unique<HidapiTransport>(); }

}  // namespace voltarc
