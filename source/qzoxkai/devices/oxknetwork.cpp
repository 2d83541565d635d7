// Network devices: add one by address or host name (reserving it at once
// when asked) and hand back the name it was added under, delete one,
// reserve one (taking over another reservation when asked), release one.
// Names are white-space filtered by the framework; flags reach it as the
// host's byte, widened; the timeout as it came.
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/deviceServicesApi.h>

#include "source/qzoxkai/devices/oxkdeviceServices.h"
#include "source/qzoxkai/tasks/oxktaskArguments.h"

using namespace nQZOXKAI100;

namespace {

constexpr const char* kSource = nStatusSource::kNetwork;
// The line at which a null deviceNameOut is refused.
constexpr uint32_t kNullNameOutLine = 52;

// A network export on one device name: `call(name, status)`.
template <class TraceMore, class Call>
int32_t onDeviceName(const char* tracedName, LStrHandle deviceName, uint32_t line, LStrHandle errorText,
                     TraceMore&& traceMore, Call&& call) {
  const tNameArgument names[] = {{"deviceName", deviceName, line}};
  return runDeviceExport(
      tracedName, errorText, kSource,
      [&](tTraceDescriptors& p) {
        traceNameArguments(p, names);
        traceMore(p);
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString name[1];
        readNameArguments(names, name, tNameCleaning::kFiltered, kSource, status);
        call(name[0].str(), status);
      });
}

}  // namespace

extern "C" {

// A null deviceNameOut is refused before the framework is called, so that
// no device is added whose name the caller could not learn.
QZOXKAI_API int32_t VyrAddNetworkDevice(LStrHandle ipAddressOrHostname, uint8_t attemptReservation,
                                        LStrHandle deviceName, double timeout, LStrHandle* deviceNameOut,
                                        LStrHandle errorText) {
  const tNameArgument names[] = {{"ipAddressOrHostname", ipAddressOrHostname, 42}, {"deviceName", deviceName, 46}};
  return runDeviceExport(
      "VyrAddNetworkDevice", errorText, kSource,
      [&](tTraceDescriptors& p) {
        p.text(names[0].tracedName, names[0].handle);
        p.scalar("attemptReservation", attemptReservation, kTraceBool);
        p.text(names[1].tracedName, names[1].handle);
        p.scalar("timeout", timeout, kTraceF64);
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString given[2];
        tCaseInsensitiveWString nameOut;
        readNameArguments(names, given, tNameCleaning::kFiltered, kSource, status);
        makeWorkingString(nameOut.str(), kSource, 50, status);
        if (!deviceNameOut) {
          if (status.isNotFatal()) status.setCode(kErrorNullOutput, kComponent, kSource, kNullNameOutLine);
          return;
        }
        nQZMSAI100::MAPIAddNetworkDevice(given[0].str(), uint32_t(attemptReservation), given[1].str(), timeout,
                                         nameOut.str(), status);
        if (status.isNotFatal()) wideStringToHostString(nameOut.str(), *deviceNameOut, status);
      },
      [&](tTraceDescriptors& r) { r.text("deviceNameOut", deviceNameOut ? *deviceNameOut : nullptr); });
}

QZOXKAI_API int32_t VyrDeleteNetworkDevice(LStrHandle deviceName, LStrHandle errorText) {
  return onDeviceName("VyrDeleteNetworkDevice", deviceName, 81, errorText, [](tTraceDescriptors&) {},
                      [](const std::u16string& name, tStatus2& status) {
                        nQZMSAI100::MAPIDeleteNetworkDevice(name, status);
                      });
}

QZOXKAI_API int32_t VyrReserveNetworkDevice(LStrHandle deviceName, uint8_t overrideReservation, LStrHandle errorText) {
  return onDeviceName(
      "VyrReserveNetworkDevice", deviceName, 114, errorText,
      [&](tTraceDescriptors& p) { p.scalar("overrideReservation", overrideReservation, kTraceBool); },
      [&](const std::u16string& name, tStatus2& status) {
        nQZMSAI100::MAPIReserveNetworkDevice(name, uint32_t(overrideReservation), status);
      });
}

QZOXKAI_API int32_t VyrUnreserveNetworkDevice(LStrHandle deviceName, LStrHandle errorText) {
  return onDeviceName("VyrUnreserveNetworkDevice", deviceName, 145, errorText, [](tTraceDescriptors&) {},
                      [](const std::u16string& name, tStatus2& status) {
                        nQZMSAI100::MAPIUnreserveNetworkDevice(name, status);
                      });
}

}  // extern "C"
