// The device-level calibration exports: self-calibration, the external-
// calibration sessions (opened with the device's password, closed with
// commit or cancel), the restore of the last external constants, the change
// of the password and whether a device can be calibrated; and the
// calibration dates and temperature of a device by its session-qualified
// name. The steps inside a session are rows of codegen/calibrationExports.tsv.
//
// The device name and the passwords are converted and trimmed in argument
// order and handed to the framework as they are (not session-qualified).
// A password is traced as the empty text whatever the caller passed, and the
// wide copies of passwords are zeroed before they are freed.
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/calibrationApi.h>

#include <cstring>

#include "calibrationLabels.h"
#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/calibration/oxkcalibration.h"

using namespace nQZOXKAI100;
using nQZMSAI100::tWideString;

namespace {

// A password's wide text, zeroed when it goes.
class tPasswordText {
 public:
  tPasswordText() = default;
  tPasswordText(const tPasswordText&) = delete;
  tPasswordText& operator=(const tPasswordText&) = delete;
  ~tPasswordText() {
    // The whole buffer: trimming leaves moved characters past the end.
    std::u16string& text = _text.str();
    text.resize(text.capacity());
    volatile char16_t* unit = text.data();
    for (size_t i = 0; i < text.size(); ++i) unit[i] = 0;
  }
  void fill(LStrHandle handle, tStatus2& status) { trimmedWideString(handle, _text, status); }
  const tWideString& str() const { return _text.str(); }

 private:
  tCaseInsensitiveWString _text;
};

void tracePassword(tTraceDescriptors& params, const char* name) { params.text(name, nullptr, 0); }

// An export on one device by name: "deviceID" traced, converted, trimmed
// and handed to `call(device, status)`.
template <class Call>
int32_t runDeviceExport(const char* tracedName, LStrHandle deviceID, LStrHandle errorText, Call&& call) {
  return runCalibrationExport<kTasklessHandleByValueForm>(
      tracedName, errorText, [&](tTraceDescriptors& params) { params.text("deviceID", deviceID); },
      [&](tStatus2& status) {
        tCaseInsensitiveWString device;
        trimmedWideString(deviceID, device, status);
        call(device.str(), status);
      });
}

void traceCloseAction(tTraceDescriptors& params, uint32_t calHandle, uint32_t calAction) {
  params.scalar("calHandle", calHandle, kTraceU32);
  traceCalibrationLabel(params, "calAction", closeActionLabel(int32_t(calAction)));
}

// The date getters: the 16 bytes of the framework's time go into the
// caller's four words whatever the status holds (the zero time when the
// framework did not write it, a refused name included). A null date pointer
// is refused (the framework is not called).
template <class Get>
int32_t runDateGetter(const char* tracedName, void* session, LStrHandle* objectName, uint32_t attributeID,
                      uint32_t* value, LStrHandle* extendedErrorInfo, Get&& get) {
  nQZMSAI100::tSSTimeAbsolute time;
  auto copyOut = [&] {
    if (value) time.toWords(value);
  };
  return runFrame<kNamedObjectCallersTextForm>(
      {.tracedName = tracedName,
       .errorTextAddress = extendedErrorInfo,
       .source = kCalibrationSource,
       .errorTextName = "extendedErrorInfo"},
      tNamedObject<tTrimmedSessionNames>{session, objectName, "activeDevice"},
      [&](tTraceDescriptors& params) {
        params.scalar("uniqueID", attributeID, kTraceGetAttributeId);
        const uint64_t pointer = reinterpret_cast<uintptr_t>(value);
        params.scalar("dateValue", pointer, kTraceReference);
      },
      workOrNotFound(
          [&](tStatus2& status, const tCaseInsensitiveWString& name) {
            if (!value) {
              QZ_SET_STATUS_FROM(status, kErrorNullOutput, kCalibrationSource);
              return;
            }
            get(name.str(), time, status);
            copyOut();
          },
          [&](tStatus2&) { copyOut(); }),
      [&](tTraceDescriptors& results) {
        if (!value) return;
        static constexpr const char* kWords[] = {"absoluteTime.t1", "absoluteTime.t2", "absoluteTime.t3",
                                                 "absoluteTime.t4"};
        for (int i = 0; i < 4; ++i) results.scalar(kWords[i], value[i], kTraceI32);
      });
}

}  // namespace

QZOXKAI_API int32_t VyrSelfCalibrate(LStrHandle deviceID, LStrHandle extendedErrorInfo) {
  return runDeviceExport("VyrSelfCalibrate", deviceID, extendedErrorInfo,
                         [](const tWideString& device, tStatus2& status) {
                           nQZMSAI100::MAPISelfCalibrate(device, status);
                         });
}

// Takes no session and no password: it only goes back to constants that a
// password-holder committed.
QZOXKAI_API int32_t VyrRestoreLastExternCalConst(LStrHandle deviceID, LStrHandle extendedErrorInfo) {
  return runDeviceExport("VyrRestoreLastExternCalConst", deviceID, extendedErrorInfo,
                         [](const tWideString& device, tStatus2& status) {
                           nQZMSAI100::MAPIRestoreLastExternCalConst(device, status);
                         });
}

QZOXKAI_API int32_t VyrInitExtCal(LStrHandle deviceID, LStrHandle password, uint32_t* calHandle,
                                  LStrHandle extendedErrorInfo) {
  return runCalibrationExport<kTasklessHandleByValueForm>(
      "VyrInitExtCal", extendedErrorInfo,
      [&](tTraceDescriptors& params) {
        params.text("deviceID", deviceID);
        tracePassword(params, "password");
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString device;
        tPasswordText secret;
        trimmedWideString(deviceID, device, status);
        secret.fill(password, status);
        nQZMSAI100::MAPIInitExtCal(device.str(), secret.str(), calHandle, status);
      });
}

QZOXKAI_API int32_t VyrChangeExtCalPassword(LStrHandle deviceID, LStrHandle password, LStrHandle newPassword,
                                            LStrHandle extendedErrorInfo) {
  return runCalibrationExport<kTasklessHandleByValueForm>(
      "VyrChangeExtCalPassword", extendedErrorInfo,
      [&](tTraceDescriptors& params) {
        params.text("deviceID", deviceID);
        tracePassword(params, "password");
        tracePassword(params, "newPassword");
      },
      [&](tStatus2& status) {
        tCaseInsensitiveWString device;
        tPasswordText secret, newSecret;
        trimmedWideString(deviceID, device, status);
        secret.fill(password, status);
        newSecret.fill(newPassword, status);
        nQZMSAI100::MAPIChangeExtCalPassword(device.str(), secret.str(), newSecret.str(), status);
      });
}

QZOXKAI_API int32_t VyrCloseExtCal(uint32_t calHandle, uint32_t calAction, LStrHandle extendedErrorInfo) {
  return runCalibrationExport<kTasklessHandleByValueForm>(
      "VyrCloseExtCal", extendedErrorInfo,
      [&](tTraceDescriptors& params) { traceCloseAction(params, calHandle, calAction); },
      [&](tStatus2& status) {
        nQZMSAI100::MAPICloseExtCal(calHandle, nQZCAL100::tEndCalAction(calAction), status);
      });
}

QZOXKAI_API int32_t VyrCloseExtCal1620(uint32_t calHandle, uint32_t calAction, int32_t incomingStatus,
                                       LStrHandle extendedErrorInfo) {
  return runCalibrationExport<kTasklessHandleByValueForm>(
      "VyrCloseExtCal", extendedErrorInfo,
      [&](tTraceDescriptors& params) {
        traceCloseAction(params, calHandle, calAction);
        params.scalar("incomingStatus", incomingStatus, kTraceI32);
      },
      [&](tStatus2& status) {
        nQZMSAI100::MAPICloseExtCal1620(calHandle, nQZCAL100::tEndCalAction(calAction), incomingStatus, status);
      });
}

// The caller's byte is the host's Boolean: 1 for any answer that is not
// zero (256 included, which its low eight bits alone would make false).
QZOXKAI_API int32_t VyrGetCalSupported(LStrHandle deviceID, uint8_t* calSupportedValue,
                                       LStrHandle extendedErrorInfo) {
  return runCalibrationExport<kTasklessHandleByValueForm>(
      "VyrGetCalSupported", extendedErrorInfo, [&](tTraceDescriptors& params) { params.text("deviceID", deviceID); },
      [&](tStatus2& status) {
        if (!calSupportedValue) {
          QZ_SET_STATUS_FROM(status, kErrorNullOutput, kCalibrationSource);
          return;
        }
        tCaseInsensitiveWString device;
        uint32_t supported = 0;
        trimmedWideString(deviceID, device, status);
        nQZMSAI100::MAPIGetCalSupported(device.str(), supported, status);
        *calSupportedValue = supported != 0 ? 1 : 0;
      },
      [&](tTraceDescriptors& results) {
        if (calSupportedValue) results.scalar("*calSupportedValue", *calSupportedValue, kTraceU8);
      });
}

QZOXKAI_API int32_t VyrAdjustKLBAICal(uint32_t calHandle, double referenceVoltage, LStrHandle extendedErrorInfo) {
  return VyrAdjustKLBAICal1_11(calHandle, 0, referenceVoltage, extendedErrorInfo);
}

QZOXKAI_API int32_t get1862(void* session, LStrHandle* objectName, uint32_t attributeID, uint32_t* value,
                            LStrHandle* extendedErrorInfo) {
  return runDateGetter("getSelfCalLastDateAndTime", session, objectName, attributeID, value, extendedErrorInfo,
                       [](const tWideString& name, nQZMSAI100::tSSTimeAbsolute& time, tStatus2& status) {
                         nQZMSAI100::get1862(name, time, status);
                       });
}

QZOXKAI_API int32_t get1865(void* session, LStrHandle* objectName, uint32_t attributeID, uint32_t* value,
                            LStrHandle* extendedErrorInfo) {
  return runDateGetter("getExtCalLastDateAndTime", session, objectName, attributeID, value, extendedErrorInfo,
                       [](const tWideString& name, nQZMSAI100::tSSTimeAbsolute& time, tStatus2& status) {
                         nQZMSAI100::get1865(name, time, status);
                       });
}

// A null temperature pointer is refused (the framework is not called).
QZOXKAI_API int32_t set1867(void* session, LStrHandle* objectName, uint32_t attributeID, double* value,
                            LStrHandle* extendedErrorInfo) {
  return runFrame<kNamedObjectCallersTextForm>(
      {.tracedName = "SetExtCalLastTemp",
       .errorTextAddress = extendedErrorInfo,
       .source = kCalibrationSource,
       .errorTextName = "extendedErrorInfoHdlPtr"},
      tNamedObject<tTrimmedSessionNames>{session, objectName, "activeDevice"},
      [&](tTraceDescriptors& params) {
        params.scalar("attributeID", attributeID, kTraceGetAttributeId);
        static constexpr double kNothing = 0.0;  // a null pointer: traced with no bytes
        params.scalar("*ptrToValue", value ? value : &kNothing, value ? 8 : 0, kTraceF64);
      },
      [&](tStatus2& status, const tCaseInsensitiveWString& name) {
        if (!value) {
          QZ_SET_STATUS_FROM(status, kErrorNullOutput, kCalibrationSource);
          return;
        }
        nQZMSAI100::set1867(name.str(), *value, status);
      });
}
