// The framework's per-attribute entry points of devices by name
// (qzvyx/namedAccessorsApi.h, from codegen/namedAccessors*.tsv): each logs
// its call and answers from the device's configured record
// (qzmhwcf/qzmhwcf.h, the record the capabilities read too) and, for what
// can be set, from the device's state (deviceState.h).
//
// The name is session-qualified: the device's name, then the marker and
// the session's text, which names the store and not the device. An unknown
// device is kErrorDeviceNotFound naming it; an attribute the device has not
// (a PXI slot of a PCI device, a chassis slot of a device in no chassis) is
// kErrorAttributeNotSupported naming the device.
#include <qzvyx/namedAccessorsApi.h>

#include <atomic>
#include <functional>
#include <string>

#include <qzmhwcf/qzmhwcf.h>
#include <qzmhwcf/teds.h>
#include <qzvyx/tConfigSessionManager.h>

#include "channels/namedScales.h"
#include "devices/deviceState.h"
#include "devices/namedSwitches.h"
#include "tasks/namedStoredObjects.h"
#include "timing/namedTimingSources.h"
#include "status/frameworkStatus.h"
#include "support/callLog.h"

namespace nQZMSAI100 {

namespace {

// Answers reads and writes of device and physical channel attributes by numeric identifier, with
// one overload for each value type. The device overloads run inside answer(), which finds the
// device, hands its record to a switch over the identifier and deals with the scripted codes
// around it. Identifiers that some switches do not list are offered to the switch devices'
// functions before they are refused. Attributes of a channel's data sheet go through teds() and
// channelTeds() instead. The scripted code and value are process-wide and are used up by the calls
// that take them.
constexpr const char* kFile = "namedAccessors";

using nQZMHWCF100::tDevice;
using nQZMHWCF100::tDevicePtr;
using nQZPAL100::tVector;

// The product categories, by the configuration's category words.
struct tCategory {
  const char16_t* word;
  int32_t value;
};
// Compared by name with the record's category. A word that is not listed here reads as
// kCategoryUnknown.
constexpr tCategory kCategories[] = {{u"Multifunction", 14643}, {u"DigitalIO", 14647}, {u"Switch", 14648},
                                     {u"PowerSupply", 16296},   {u"Chassis", 16143},   {u"Module", 16144}};
constexpr int32_t kCategoryUnknown = 12588;

// The code the next entry point raises in place of its answer (0: none),
// and whether it raises it as a warning after answering.
std::atomic<int32_t> gScriptedCode{0};
// The answer the next u32 getter gives in place of the device's (-1: none).
std::atomic<int64_t> gScriptedU32{-1};

tDevicePtr namedDevice(const tWideString& qualified, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  std::u16string_view name = qualified;
  // Cuts the name at the session marker; without a marker find gives npos and the whole text is
  // kept. The error names this trimmed part, not the qualified text.
  name = nQZMHWCF100::trimName(name.substr(0, name.find(kSessionMarker)));
  tStatus2 local;
  tDevicePtr device = nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(name, local);
  if (!device) tErrorReport().context(name).raise(status, local.getCode(), kFile, __LINE__);
  return device;
}

void notSupported(const tDevice& device, uint32_t identifier, tStatus2& status) {
  tErrorReport().property(identifier).context(device.name).raise(status, kErrorAttributeNotSupported, kFile,
                                                                    __LINE__);
}

// A scripted error ends the call before its answer; a scripted warning
// comes after it.
bool scriptedError(tStatus2& status) {
  const int32_t code = gScriptedCode.load();
  // A negative code is an error and a positive one a warning, which is left in place for
  // scriptedWarning.
  if (code >= 0 || status.isFatal()) return false;
  // Cleared before it is raised, so the script affects a single call.
  gScriptedCode = 0;
  tErrorReport().raise(status, code, kFile, __LINE__);
  return true;
}
// Reached after the answer. If the answer failed, the warning is not used up and waits for a later
// call that succeeds.
void scriptedWarning(tStatus2& status) {
  const int32_t code = gScriptedCode.load();
  if (code <= 0 || status.isFatal()) return;
  gScriptedCode = 0;
  status.setCode(code, kFrameworkComponent, kFile, __LINE__);
}

// The output is emptied first, so old content never mixes with the new. If memory runs out, it
// keeps the values copied so far and the status tells of the failure.
template <class T>
void copyList(const std::vector<T>& from, tVector<T>& to, tStatus2& status) {
  to.clear();
  for (const T& value : from)
    if (!to.push_back(value)) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
}

void names(const tDevice& d, const char16_t* kind, uint32_t count, tVector<tWideString>& out, tStatus2& status,
           uint32_t ports = 0) {
  out.clear();
  guardAllocation(status, kFile, __LINE__, [&] {
    for (uint32_t i = 0; i < count; ++i) {
      tWideString name = d.name + u"/" + kind;
      // The decimal digits are plain ASCII, so each can be widened to UTF-16 on its own.
      for (char c : std::to_string(ports ? i / ports : i)) name.push_back(char16_t(c));
      if (ports) {
        name += u"/line";
        for (char c : std::to_string(i % ports)) name.push_back(char16_t(c));
      }
      if (!out.push_back(std::move(name))) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
    }
  });
}

// Runs `answer(device)` for the named device unless a scripted error ends the call.
template <class Answer>
void answer(const tWideString& name, tStatus2& status, Answer&& answer) {
  // The scripted error comes before the lookup, so it is raised even for a device that does not
  // exist.
  if (status.isFatal() || scriptedError(status)) return;
  tDevicePtr device = namedDevice(name, status);
  if (!device) return;
  answer(*device);
  scriptedWarning(status);
}

}  // namespace

void namedDeviceGet(uint32_t id, const tWideString& name, uint32_t& value, tStatus2& status) {
  answer(name, status, [&](const tDevice& d) {
    // For an attribute the device lacks, this raises the error and leaves the caller's value as it
    // was.
    auto give = [&](bool has, uint32_t v) { has ? void(value = v) : notSupported(d, id, status); };
    switch (id) {
      case 0x22CA: return give(true, d.simulated ? 1 : 0);
      case 0x231D: return give(true, d.productNumber);
      case 0x0632: return give(true, d.serialNumber);
      // A serial number of 0 means that there is no carrier, and is refused rather than returned.
      case 0x2A8A: return give(d.carrierSerialNumber != 0, d.carrierSerialNumber);
      case 0x2FD6: return give(true, d.hardwareTeds ? 1 : 0);
      case 0x2327: return give(d.hasPci, d.pciBus);
      case 0x2328: return give(d.hasPci, d.pciDevice);
      case 0x2520: return give(d.hasPci, d.pciBar0);
      case 0x2521: return give(d.hasPci, d.pciBar1);
      case 0x2329: return give(d.hasPxi, d.pxiChassis);
      case 0x232A: return give(d.hasPxi, d.pxiSlot);
      // The chassis name decides, not the slot number: a device without a chassis name has no slot
      // to report.
      case 0x29B8: return give(!d.chassisName.empty(), d.chassisSlot);
      case 0x3162: return give(!d.backplaneChassisName.empty(), d.backplaneSlot);
      case 0x1860: return give(true, d.selfCalibration ? 1 : 0);
      case 0x1868: return give(true, d.externalCalibrationInterval);
      case 0x191C: return give(true, d.userCalibrationTextMaximum);
      case 0x2FEC: return give(true, d.accessoryConnectionLimit);
      case 0x2FEB:
        // This comes from the changeable state, not from the record, so it is read inside the
        // callback, under the states' lock.
        return useDeviceState(d, [&](tDeviceState& s) { value = s.accessoryConnections; }, status);
      case 0x2ECF:
        return useDeviceState(d, [&](tDeviceState& s) { value = s.legacyCompatibility; }, status);
      default:
        // A false result means that the identifier is not a switch attribute either, and only then
        // is it refused.
        if (!switchDeviceGet(d, id, value, status)) notSupported(d, id, status);
        return;
    }
  });
  // The exchange takes the scripted value and resets it in one step, whether or not the call
  // succeeded, so a failing call uses it up too. With 7 scripted, a successful read gives 7
  // whatever the device holds.
  const int64_t scripted = gScriptedU32.exchange(-1);
  if (scripted >= 0 && status.isNotFatal()) value = uint32_t(scripted);
}

void namedDeviceGet(uint32_t id, const tWideString& name, double& value, tStatus2& status) {
  answer(name, status, [&](const tDevice& d) {
    switch (id) {
      case 0x1864:
        // The self-calibration temperature exists only on a device that can calibrate itself. The
        // result of calibrationTemperature is dropped, because the status already carries a
        // failure.
        return d.selfCalibration ? void(calibrationTemperature(d, false, value, status)) : notSupported(d, id, status);
      case 0x1867: return void(calibrationTemperature(d, true, value, status));
      case 0x223B: return void(value = d.temperature);
      default:
        if (!switchDeviceGet(d, id, value, status)) notSupported(d, id, status);
        return;
    }
  });
}

void namedDeviceGet(uint32_t id, const tWideString& name, int32_t& value, tStatus2& status) {
  answer(name, status, [&](const tDevice& d) {
    switch (id) {
      case 0x29A9:
        // Set first, so that it stands when no word of the table matches; the table's words
        // differ, so at most one replaces it.
        value = kCategoryUnknown;
        for (const tCategory& c : kCategories)
          if (nQZMHWCF100::namesEqual(d.category, c.word)) value = c.value;
        return;
      case 0x2326: return void(value = d.busType);
      default: return notSupported(d, id, status);
    }
  });
}

void namedDeviceGet(uint32_t id, const tWideString& name, tWideString& value, tStatus2& status) {
  answer(name, status, [&](const tDevice& d) {
    auto give = [&](const tWideString& v) {
      // An empty text in the record stands for an attribute the device does not have.
      if (v.empty()) return notSupported(d, id, status);
      guardAllocation(status, kFile, __LINE__, [&] { value = v; });
    };
    switch (id) {
      case 0x0631: return give(d.productType);
      case 0x3171: return give(d.bankDeviceName);
      case 0x29B7: return give(d.chassisName);
      case 0x3161: return give(d.backplaneChassisName);
      case 0x2A8B: return give(d.hostName);
      case 0x2A8C: return give(d.ethernetAddress);
      case 0x2A8D: return give(d.wirelessAddress);
      case 0x1861:
        // Does not go through give: an empty user text is a valid answer here, not a missing
        // attribute. The copy is made under the states' lock, so a set running at the same time
        // cannot change the text midway.
        return useDeviceState(
            d, [&](tDeviceState& s) { guardAllocation(status, kFile, __LINE__, [&] { value = s.userCalibrationText; }); },
            status);
      default:
        if (!switchDeviceGet(d, id, value, status)) notSupported(d, id, status);
        return;
    }
  });
}

void namedDeviceGet(uint32_t id, const tWideString& name, tVector<tWideString>& value, tStatus2& status) {
  answer(name, status, [&](const tDevice& d) {
    // The count over all ports: 2 ports of 8 lines give 16.
    const uint32_t lines = d.ports * d.linesPerPort;
    switch (id) {
      case 0x2F6D: return copyList(d.accessoryTypes, value, status);
      case 0x3178: return copyList(d.bankDeviceNames, value, status);
      case 0x29B6: return copyList(d.moduleNames, value, status);
      case 0x231E: return names(d, u"ai", d.analogInputs, value, status);
      case 0x2337: return names(d, u"_int", d.internalAnalogInputs, value, status);
      case 0x231F: return names(d, u"ao", d.analogOutputs, value, status);
      case 0x2320:
      // With no lines per port the count is 0 too, so the loop in names() does not run and nothing
      // is divided by zero.
      case 0x2322: return names(d, u"port", lines, value, status, d.linesPerPort);
      case 0x2321:
      // Ports without lines are not listed. No lines-per-port argument is passed, so the names end
      // at the port's number.
      case 0x2323: return names(d, u"port", d.linesPerPort ? d.ports : 0, value, status);
      case 0x2324:
      case 0x2325: return names(d, u"ctr", d.counters, value, status);
      case 0x2A40: {
        std::vector<tWideString> terminals;
        // The full names are collected in a local list first, so a failure while they are built
        // leaves the caller's list untouched.
        guardAllocation(status, kFile, __LINE__, [&] {
          for (const tWideString& t : d.terminals) terminals.push_back(nQZMHWCF100::canonicalTerminal(d, t));
        });
        if (status.isNotFatal()) copyList(terminals, value, status);
        return;
      }
      default: return notSupported(d, id, status);
    }
  });
}

void namedDeviceGet(uint32_t id, const tWideString& name, tVector<uint32_t>& value, tStatus2& status) {
  answer(name, status, [&](const tDevice& d) {
    switch (id) {
      case 0x2F6E: return copyList(d.accessoryNumbers, value, status);
      case 0x2F6F: return copyList(d.accessorySerials, value, status);
      default: return notSupported(d, id, status);
    }
  });
}

void namedDeviceGet(uint32_t id, const tWideString& name, tVector<int32_t>& value, tStatus2& status) {
  answer(name, status, [&](const tDevice& d) {
    switch (id) {
      case 0x2FD2: return copyList(d.analogInputMeasurementTypes, value, status);
      case 0x2FD3: return copyList(d.analogOutputTypes, value, status);
      case 0x2FD4: return copyList(d.counterInputMeasurementTypes, value, status);
      case 0x2FD5: return copyList(d.counterOutputTypes, value, status);
      default: return notSupported(d, id, status);
    }
  });
}

void namedDeviceSet(uint32_t id, const tWideString& name, uint32_t value, tStatus2& status) {
  answer(name, status, [&](const tDevice& d) {
    switch (id) {
      case 0x2FEB: return useDeviceState(d, [&](tDeviceState& s) { s.accessoryConnections = value; }, status);
      case 0x2ECF:
        // Whatever is not 0 is stored as 1, so a value of 5 reads back as 1.
        return useDeviceState(d, [&](tDeviceState& s) { s.legacyCompatibility = value != 0 ? 1 : 0; }, status);
      default:
        if (!switchDeviceSet(d, id, value, status)) notSupported(d, id, status);
        return;
    }
  });
}

void namedDeviceSet(uint32_t id, const tWideString& name, double value, tStatus2& status) {
  answer(name, status, [&](const tDevice& d) {
    // The attributes that take a double belong to the switches; on other identifiers this call is
    // refused.
    if (!switchDeviceSet(d, id, value, status)) notSupported(d, id, status);
  });
}

void namedDeviceSet(uint32_t id, const tWideString& name, const tWideString& value, tStatus2& status) {
  answer(name, status, [&](const tDevice& d) {
    if (id != 0x1861) return notSupported(d, id, status);
    // A text longer than the device keeps is refused, and nothing changes.
    if (value.size() > d.userCalibrationTextMaximum)
      return tErrorReport()
          .property(id)
          .number(nQZMDBG100::kReportKeyAttributeValue, uint64_t(value.size()))
          .raise(status, kErrorValueNotSupported, kFile, __LINE__);
    useDeviceState(
        d, [&](tDeviceState& s) { guardAllocation(status, kFile, __LINE__, [&] { s.userCalibrationText = value; }); },
        status);
  });
}

// A physical channel's supported types: "<device>/ai<n>" the analog-input
// measurement types, "<device>/ao<n>" the output types, "<device>/ctr<n>"
// the counter-input measurement and counter-output types of its device.
void namedPhysicalChannelGet(uint32_t id, const tWideString& qualified, tVector<int32_t>& value, tStatus2& status) {
  if (status.isFatal() || scriptedError(status)) return;
  std::u16string_view name = qualified;
  // Without a marker find gives npos, which min brings down to the name's length.
  name = nQZMHWCF100::trimName(name.substr(0, std::min(name.find(kSessionMarker), name.size())));
  const size_t slash = name.find(u'/');
  // With no slash there is no device to look up and the status stays good; the loop below then
  // matches no kind and the channel is reported as not found.
  tDevicePtr device = slash == std::u16string_view::npos ? nullptr : namedDevice(tWideString(name.substr(0, slash)), status);
  if (status.isFatal()) return;
  // The channel's kind and number.
  std::u16string_view channel = slash == std::u16string_view::npos ? name : name.substr(slash + 1);
  struct tKind {
    const char16_t* prefix;
    // A pointer to the record's member that holds how many channels of this kind the device has,
    // so one loop can check the number for each kind.
    uint32_t tDevice::*count;
    // The attributes this kind answers. A 0 fills the second place where there is only one.
    uint32_t identifiers[2];
  };
  static constexpr tKind kKinds[] = {{u"ai", &tDevice::analogInputs, {0x2FD7, 0}},
                                     {u"ao", &tDevice::analogOutputs, {0x2FD9, 0}},
                                     {u"ctr", &tDevice::counters, {0x2FDA, 0x2FDB}}};
  const tKind* kind = nullptr;
  uint32_t number = 0;
  for (const tKind& k : kKinds) {
    const std::u16string_view prefix = k.prefix;
    // The channel must be longer than the prefix, so "ai" without a number is passed over.
    if (!device || channel.size() <= prefix.size() || !nQZMHWCF100::namesEqual(channel.substr(0, prefix.size()), prefix))
      continue;
    std::u16string_view digits = channel.substr(prefix.size());
    // Six digits at most keep the number at 999999 or below, far from overflowing its 32 bits.
    // Leading zeros are accepted: "ai01" is channel 1.
    bool isNumber = digits.size() <= 6;
    number = 0;
    for (char16_t c : digits) {
      isNumber = isNumber && c >= u'0' && c <= u'9';
      // For a character that is not a digit this yields a meaningless number, but isNumber is
      // already false by then and the number is not used.
      number = number * 10 + uint32_t(c - u'0');
    }
    // Numbers start at 0, so a device with 4 counters has ctr0 to ctr3 and "ctr4" is not found.
    if (isNumber && number < (*device).*k.count) kind = &k;
  }
  if (!kind) return tErrorReport().context(name).raise(status, kErrorPhysicalChannelNotFound, kFile, __LINE__);
  // The test for 0 keeps the filler from matching: identifier 0 on an "ai" channel would otherwise
  // pass. For "ctr1", 0x2FDB differs from the first place but equals the second, and is let
  // through.
  if (id != kind->identifiers[0] && (id != kind->identifiers[1] || id == 0))
    return tErrorReport().property(id).context(name).raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
  const tDevice& d = *device;
  switch (id) {
    case 0x2FD7: return copyList(d.analogInputMeasurementTypes, value, status);
    case 0x2FD9: return copyList(d.analogOutputTypes, value, status);
    case 0x2FDA: return copyList(d.counterInputMeasurementTypes, value, status);
    // The check above leaves 0x2FDB as the only identifier that gets here.
    default: return copyList(d.counterOutputTypes, value, status);
  }
}

namespace {

// The data sheet configured on a physical channel (the TEDS store's record
// and bytes): kErrorPhysicalChannelNotFound for no such channel,
// kErrorTedsNotFound for one without a TEDS.
bool channelTeds(const tWideString& qualified, nQZMHWCF100::tTedsRecord& record, std::string* bytes,
                 tStatus2& status) {
  if (status.isFatal() || scriptedError(status)) return false;
  std::u16string_view name = qualified;
  name = nQZMHWCF100::trimName(name.substr(0, std::min(name.find(kSessionMarker), name.size())));
  nQZMHWCF100::tPhysicalChannel channel;
  tStatus2 local;
  if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(name, channel, local)) {
    tErrorReport().context(name).raise(status, local.getCode(), kFile, __LINE__);
    return false;
  }
  // The store is asked by the name the configuration found, not by the caller's spelling.
  auto& store = nQZMHWCF100::tTedsStore::getInstance();
  bool found = false;
  guardAllocation(status, kFile, __LINE__, [&] {
    // Without a bytes pointer the record alone is enough; with one, both must be found, or the
    // channel counts as having no TEDS.
    found = store.find(channel.name, record) && (!bytes || store.findBitstream(channel.name, *bytes));
  });
  if (status.isFatal()) return false;
  if (!found) tErrorReport().context(channel.name).raise(status, kErrorTedsNotFound, kFile, __LINE__);
  return found;
}

// Shared path of the TEDS getters: checks the identifier, loads the record and bytes, and passes
// them to `give`, which runs only when both were found.
void teds(uint32_t id, const tWideString& name, tStatus2& status, uint32_t expected,
          const std::function<void(const nQZMHWCF100::tTedsRecord&, const std::string&)>& give) {
  nQZMHWCF100::tTedsRecord record;
  std::string bytes;
  if (status.isFatal()) return;
  // An expected 0x21DA stands for the four numbers 0x21DA to 0x21DD; any other expected value must
  // match exactly. So 0x21DC passes for the number getter, while 0x21DE is refused there. This
  // comes before the lookup, so a wrong identifier is reported even for an unknown channel and
  // uses up no scripted error.
  if (id != expected && (expected != 0x21DA || id < 0x21DA || id > 0x21DD))
    return tErrorReport().property(id).context(name).raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
  if (!channelTeds(name, record, &bytes, status)) return;
  give(record, bytes);
  scriptedWarning(status);
}

}  // namespace

// A physical channel's TEDS: its basic TEDS, its template and its bytes.
void namedPhysicalChannelGet(uint32_t id, const tWideString& name, uint32_t& value, tStatus2& status) {
  teds(id, name, status, 0x21DA, [&](const nQZMHWCF100::tTedsRecord& r, const std::string&) {
    switch (id) {
      case 0x21DA: value = r.manufacturerId; break;
      case 0x21DB: value = r.modelNumber; break;
      case 0x21DC: value = r.serialNumber; break;
      // Only 0x21DD is left here, since teds() has refused everything outside the four.
      default: value = r.versionNumber; break;
    }
  });
}

void namedPhysicalChannelGet(uint32_t id, const tWideString& name, tWideString& value, tStatus2& status) {
  teds(id, name, status, 0x21DE, [&](const nQZMHWCF100::tTedsRecord& r, const std::string&) {
    // The letter is given as a text of one character.
    guardAllocation(status, kFile, __LINE__, [&] { value.assign(1, r.versionLetter); });
  });
}

void namedPhysicalChannelGet(uint32_t id, const tWideString& name, tVector<uint8_t>& value, tStatus2& status) {
  teds(id, name, status, 0x21DF, [&](const nQZMHWCF100::tTedsRecord&, const std::string& bytes) {
    value.clear();
    for (char c : bytes)
      if (!value.push_back(uint8_t(c))) return setError(status, kErrorOutOfMemory, kFile, __LINE__);
  });
}

void namedPhysicalChannelGet(uint32_t id, const tWideString& name, tVector<uint32_t>& value, tStatus2& status) {
  teds(id, name, status, 0x228F, [&](const nQZMHWCF100::tTedsRecord& r, const std::string&) {
    value.clear();
    // The answer is a list by type but holds a single entry, the template identifier worked out
    // from the record's kind.
    if (!value.push_back(nQZMHWCF100::tedsTemplateId(r.kind))) setError(status, kErrorOutOfMemory, kFile, __LINE__);
  });
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

// A later script replaces one not used yet, and 0 takes it back. The code is shared by the whole
// process, so with several threads it goes to whichever call comes first.
QZVYXFU_API void scriptNamedAccessorCode(int32_t code) { nQZMSAI100::gScriptedCode = code; }
// Any negative value means that nothing is scripted. A value above 32 bits is cut to its low 32
// when it is given out.
QZVYXFU_API void scriptNamedAccessorU32(int64_t value) { nQZMSAI100::gScriptedU32 = value; }

}  // namespace qzvyxTesting

namespace nQZMSAI100 {
#include <qzvyx/namedAccessorsApi.inc>
}  // namespace nQZMSAI100
