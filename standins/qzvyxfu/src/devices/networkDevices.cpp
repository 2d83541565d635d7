// Network devices: added to the hardware configuration by address or host
// name, reserved and released on the device's state, and deleted from the
// configuration again (with the state and routes they had).
#include <atomic>
#include <bit>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/deviceServicesApi.h>

#include "devices/deviceServices.h"
#include "devices/deviceState.h"
#include "status/frameworkStatus.h"
#include "support/callLog.h"

namespace nQZMSAI100 {

namespace {

using nQZMHWCF100::tDevicePtr;
using nQZMHWCF100::trimName;

constexpr const char* kFile = "networkDevices";

// The addresses a test made unreachable, folded.
struct tUnreachable {
  std::mutex lock;
  std::set<tWideString> addresses;
};
tUnreachable& unreachable() {
  static auto* addresses = new tUnreachable;  // outlives every module that may still call in
  return *addresses;
}

// Set by the testing header: the next add that succeeds returns no name, as
// a framework that names nothing would.
std::atomic<bool> gNextAddNamesNothing{false};

bool isUnreachable(std::u16string_view address) {
  tUnreachable& u = unreachable();
  std::lock_guard guard(u.lock);
  return u.addresses.count(nQZMHWCF100::foldName(address)) != 0;
}

// Whether the text is four decimal numbers of 0 to 255 joined by dots.
bool isAddress(std::u16string_view text) {
  int parts = 0, digits = 0, value = 0;
  for (char16_t c : text) {
    if (c == u'.') {
      if (digits == 0) return false;
      ++parts, digits = 0, value = 0;
    } else if (c >= u'0' && c <= u'9' && digits < 3) {
      value = value * 10 + (c - u'0');
      if (value > 255) return false;
      ++digits;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0;
}

// An address of the 10.x.y.z network for a host name, the same for the same name.
tWideString addressOf(std::u16string_view host) {
  uint32_t h = 5381;
  for (char16_t c : host) h = h * 33 + nQZMHWCF100::foldNameUnit(c);
  char text[20];
  std::snprintf(text, sizeof text, "10.%u.%u.%u", (h >> 16) & 0xFF, (h >> 8) & 0xFF, 1 + h % 254);
  return nQZMHWCF100::wideFromUtf8(text);
}

tWideString numbered(const char* format, uint32_t n) {
  char text[48];
  std::snprintf(text, sizeof text, format, n);
  return nQZMHWCF100::wideFromUtf8(text);
}

// The network device of that name; null with the configuration's error or
// kErrorNotANetworkDevice.
tDevicePtr findNetworkDevice(const tWideString& name, tStatus2& status) {
  return findDeviceOfKind(name, [](const nQZMHWCF100::tDevice& d) { return !d.hostName.empty(); },
                          kErrorNotANetworkDevice, status);
}

std::atomic<uint32_t> gAdded{0};

}  // namespace

void MAPIAddNetworkDevice(const tWideString& address, uint32_t attemptReservation, const tWideString& name,
                          double timeout, tWideString& nameOut, tStatus2& status) {
  tCallLogEntry("MAPIAddNetworkDevice")
      .text("address", address)
      .number("attemptReservation", attemptReservation)
      .text("name", name)
      .number("timeout", timeout)
      .number("timeoutBits", std::bit_cast<uint64_t>(timeout))  // the value exactly as it came
      .text("nameOut", nameOut);
  if (status.isFatal()) return;
  const std::u16string_view where = trimName(address);
  if (where.empty() || isUnreachable(where))
    return tErrorReport().context(where).raise(status, kErrorNetworkDeviceUnreachable, kFile, __LINE__);
  nQZMHWCF100::tHardwareConfiguration& hardware = nQZMHWCF100::tHardwareConfiguration::getInstance();
  guardAllocation(status, kFile, __LINE__, [&] {
    auto device = std::make_shared<nQZMHWCF100::tDevice>();
    device->category = u"Network";
    device->productType = u"Simulated Network Device";
    device->hostName = tWideString(where);
    device->ethernetAddress = isAddress(where) ? tWideString(where) : addressOf(where);
    const std::u16string_view given = trimName(name);
    // A name of the framework's: the first free "NetDev<n>" (another add may
    // take it meanwhile, and the next is tried).
    for (uint32_t n = 1;; ++n) {
      device->name = given.empty() ? numbered("NetDev%u", n) : tWideString(given);
      device->guid = numbered("{5a1d0c3e-7b42-4f0e-9c11-00000f%06x}", ++gAdded & 0xFFFFFF);
      tStatus2 local;
      hardware.addDevice(device, local);
      if (local.isOK()) break;
      if (local.getCode() != kErrorDeviceNameInUse || !given.empty() || n == UINT32_MAX)
        return tErrorReport().context(device->name).raise(status, local.getCode(), kFile, __LINE__);
    }
    if (attemptReservation != 0)
      useDeviceState(*device, [](tDeviceState& state) { state.reserved = true; }, status);
    if (status.isNotFatal()) nameOut = gNextAddNamesNothing.exchange(false) ? tWideString() : device->name;
  });
}

void MAPIDeleteNetworkDevice(const tWideString& name, tStatus2& status) {
  tCallLogEntry("MAPIDeleteNetworkDevice").text("name", name);
  tDevicePtr device = findNetworkDevice(name, status);
  if (!device) return;
  tStatus2 local;
  nQZMHWCF100::tHardwareConfiguration::getInstance().removeDevice(device->name, local);
  if (local.isFatal()) return tErrorReport().context(device->name).raise(status, local.getCode(), kFile, __LINE__);
  forgetDeviceState(*device);
}

void MAPIReserveNetworkDevice(const tWideString& name, uint32_t overrideReservation, tStatus2& status) {
  tCallLogEntry("MAPIReserveNetworkDevice").text("name", name).number("overrideReservation", overrideReservation);
  tDevicePtr device = findNetworkDevice(name, status);
  if (!device) return;
  useDeviceState(*device,
                 [&](tDeviceState& state) {
                   if (state.reserved && overrideReservation == 0)
                     return tErrorReport().context(device->name)
                         .raise(status, kErrorNetworkDeviceReserved, kFile, __LINE__);
                   state.reserved = true;
                 },
                 status);
}

void MAPIUnreserveNetworkDevice(const tWideString& name, tStatus2& status) {
  tCallLogEntry("MAPIUnreserveNetworkDevice").text("name", name);
  tDevicePtr device = findNetworkDevice(name, status);
  if (!device) return;
  useDeviceState(*device, [](tDeviceState& state) { state.reserved = false; }, status);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

QZVYXFU_API void markAddressUnreachable(const std::u16string& address, bool unreachable) {
  nQZMSAI100::tUnreachable& u = nQZMSAI100::unreachable();
  std::lock_guard guard(u.lock);
  const std::u16string folded = nQZMHWCF100::foldName(nQZMHWCF100::trimName(address));
  if (unreachable)
    u.addresses.insert(folded);
  else
    u.addresses.erase(folded);
}

QZVYXFU_API void nextNetworkAddNamesNothing() { nQZMSAI100::gNextAddNamesNothing.store(true); }

QZVYXFU_API bool networkDeviceReserved(const std::u16string& name) {
  nQZMSAI100::tStatus2 status;
  nQZMHWCF100::tDevicePtr device = nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(name, status);
  bool reserved = false;
  if (device) nQZMSAI100::useDeviceState(*device, [&](nQZMSAI100::tDeviceState& s) { reserved = s.reserved; }, status);
  return reserved;
}

}  // namespace qzvyxTesting
