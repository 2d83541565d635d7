// Channels of sensors that carry a data sheet (TEDS): each TEDS creation
// makes, on every physical channel given, the channel of its plain kind with
// what the plain creation takes beyond the TEDS one filled from the data
// sheet of the sensor there (qzmhwcf/teds.h). A physical channel without a
// data sheet, or with one of another kind of sensor, refuses the creation
// naming it. The channels are made one physical channel at a time, all or
// none; they read as the plain kind with those values.
#include <algorithm>
#include <cmath>

#include <qzmhwcf/teds.h>

#include "channels/channelRules.h"
#include "support/callLog.h"
#include "tasks/taskModel.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

using namespace nChannelRules;
using namespace nQZVYXA100;
using nQZMHWCF100::tTedsRecord;
using nQZMHWCF100::tTedsSensorKind;

namespace {

// The plain creation of one channel: (record, physical channel, name, list, status).
using tPlainCreation =
    std::function<void(const tTedsRecord&, const tWideString&, const tWideString&, tVector<tWideString>&, tStatus2&)>;

// The data sheets of the physical channels, each of `kind`; false after a refusal naming the channel.
bool dataSheetsOf(const std::vector<tPhysicalChannel>& physical, tTedsSensorKind kind,
                  std::vector<tTedsRecord>& records, tStatus2& status) {
  // Records are appended in the order of `physical`, so record i belongs to channel i;
  // createFromDataSheets relies on this when it indexes both lists together. The first refusal
  // ends the walk and leaves in `records` just the sheets found before it, which the caller then
  // drops. An empty list of channels passes with no records.
  for (const tPhysicalChannel& p : physical) {
    // Declared inside the loop so that every channel starts from a fresh record and no value of
    // the previous sensor's sheet carries over into the next one.
    tTedsRecord record;
    // The store is searched by the full name of the physical channel. In the return below, the
    // comma operator raises the error first and then yields false, so status is set by the time
    // the caller sees the result.
    if (!nQZMHWCF100::tTedsStore::getInstance().find(p.name, record))
      return tErrorReport().context(p.name).property(kAttributePhysicalChannel)
                 .raise(status, kErrorTedsNotFound, kFile, __LINE__), false;
    // Checked after the lookup, so the two refusals stay distinct: a channel with no sheet gives
    // kErrorTedsNotFound, while a voltage sheet met by an RTD creation gives kErrorTedsSensorKind.
    // The creations read fields that belong to one kind of sensor, such as rtdType or gageFactor,
    // and depend on this check having passed.
    if (record.kind != kind)
      return tErrorReport().context(p.name).property(kAttributePhysicalChannel)
                 .raise(status, kErrorTedsSensorKind, kFile, __LINE__), false;
    records.push_back(record);
  }
  // Reached when each channel had a sheet of the wanted kind, so `records` has grown by exactly
  // one entry per physical channel.
  return true;
}

// Makes the channels from the data sheets of `kind` on the physical channels.
void createFromDataSheets(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                          tTedsSensorKind kind, tVector<tWideString>& channelList, tStatus2& status,
                          const tPlainCreation& create) {
  // An error that came in with the call is kept as it is and nothing is made. The public creations
  // write their log entry before they get here, so such a call still shows in the log.
  if (status.isFatal()) return;
  // The pointer is tested before anything uses it, both here and in the plain creations that
  // `create` will call with the same task.
  if (!isLiveTask(task)) return setError(status, kErrorInvalidTask, kFile, __LINE__);
  // The work below builds vectors and strings, so it runs as a body handed to guardAllocation
  // together with status. A `return` inside the body leaves just the lambda; the outcome travels
  // in status, not in a return value.
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tPhysicalChannel> physical;
    // Turns the text of the call into a list of analog input channels. On false the reason is
    // expected in status, so the body leaves without raising another error.
    if (!physicalChannelsOf(physicalChannel, nQZMHWCF100::kPhysicalAnalogInput, physical, status)) return;
    std::vector<tTedsRecord> records;
    // All sheets are fetched and checked before the first channel is made. With three channels of
    // which the third has the wrong sensor, the call ends here and there is nothing to take back.
    if (!dataSheetsOf(physical, kind, records, status)) return;
    // The physical channel names serve as the default names, given in the same order as
    // `physical`. After channelNames succeeds, names[i] is read for each index of `physical`, so
    // it has to deliver one name per default.
    std::vector<tWideString> defaults, names;
    for (const tPhysicalChannel& p : physical) defaults.push_back(p.name);
    if (!channelNames(channelName, defaults, names, status)) return;
    // New names are gathered here and not in channelList, so a refusal halfway leaves the caller's
    // list as it was and the undo step knows exactly which channels belong to this call.
    tVector<tWideString> made;
    {
      // The inner block bounds the lifetime of this object: the log is quiet for the plain
      // creations alone and the object is gone before the list is extended or an undo begins.
      tQuietCallLog quiet;  // the TEDS creation is the call; its plain creations are its own business
      // Stops at the first fatal status, while a warning lets the loop go on. If the second of
      // three channels is refused, `made` holds the name from the first creation and the third is
      // not attempted.
      for (size_t i = 0; i < physical.size() && status.isNotFatal(); ++i)
        create(records[i], physical[i].name, names[i], made, status);
    }
    // Room for all new names is taken before any is appended, so running out of memory is found
    // while the call can still be undone. With 2 names already in the list and 3 made, it reserves
    // 5. This must stay ahead of the fatal check below, which then handles a failed reservation
    // like a refused channel.
    if (status.isNotFatal() && !channelList.reserve(channelList.size() + made.size()))
      setError(status, kErrorOutOfMemory, kFile, __LINE__);
    // Two failures meet here: a plain creation that refused its channel, and the reservation just
    // above. In both cases `made` names what has to be removed.
    if (status.isFatal()) {
      // All or none: the channels made before the refusal go again.
      std::vector<tWideString> undo(made.begin(), made.end());
      // The undo works with a status of its own. The caller's status is already fatal and holds
      // the reason for the refusal; passing it on could stop the removal from running or replace
      // that reason with a later one.
      tStatus2 local;
      // The model is reached through a tTaskUse, which is tested before use() is called on; the
      // object lives until the end of this branch, so it covers the whole removal.
      tTaskUse use(task, local);
      if (use) use.model().removeChannels(undo, local);
      return;
    }
    // The names are added behind those the caller's list already held, in the order of the
    // physical channels, and nothing is cleared first. They are moved, so `made` is not to be read
    // afterwards.
    for (tWideString& name : made) channelList.push_back(std::move(name));
  });
}

}  // namespace

// Starts a log entry with the three arguments that all TEDS creations share. It picks up `task`,
// `physicalChannel` and `channelName` by name from the function around it, so these parameters
// must keep their names. It ends without a semicolon so that the caller can chain its own
// arguments; the temporary entry is destroyed at the end of that statement, before any channel is
// made.
#define QZ_TEDS_LOG(entry) tCallLogEntry(entry).task("task", task).text("physicalChannel", physicalChannel) \
    .text("channelName", channelName)

// The record is not read here: the sheet acts purely as a condition that a voltage sensor is
// connected. Range, units, terminal configuration and scale are the caller's and go to the plain
// creation unchanged.
void MAPICreateTEDSAIVoltageChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                 tTerminalConfiguration terminalConfig, double minVal, double maxVal,
                                 tVoltageUnits units, const tWideString& customScaleName,
                                 tVector<tWideString>& channelList, tStatus2& status) {
  // Enumerations are logged as their int32_t values, and the range under the names "minimum" and
  // "maximum" instead of the parameter names. The entry is made before any check, so refused calls
  // are logged too.
  QZ_TEDS_LOG("MAPICreateTEDSAIVoltageChan").number("terminalConfig", int32_t(terminalConfig))
      .number("minimum", minVal).number("maximum", maxVal).number("units", int32_t(units))
      .text("customScaleName", customScaleName);
  // The lambda captures the parameters by reference, so it must not be kept beyond this call.
  // createFromDataSheets runs it once per physical channel, with the name of one channel in `p`
  // and not the text the caller passed.
  createFromDataSheets(task, physicalChannel, channelName, nQZMHWCF100::kTedsVoltage, channelList, status,
                       [&](const tTedsRecord&, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                           tStatus2& s) {
                         // `l` and `s` are the working list and status handed in by
                         // createFromDataSheets. Passing channelList here instead would bypass the
                         // undo, because names added to it directly would not be found in `made`.
                         MAPICreateAIVoltageChan(task, p, n, terminalConfig, minVal, maxVal, units, customScaleName,
                                                 l, s);
                       });
}

// As with voltage, the sheet decides just whether the creation may go ahead. The location and
// value of the shunt resistor come from the caller and are not taken from the record.
void MAPICreateTEDSAICurrentChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                 tTerminalConfiguration terminalConfig, double minVal, double maxVal,
                                 tCurrentUnits units, tCurrentShuntResistorLocation shuntResistorLoc,
                                 double extShuntResistorVal, const tWideString& customScaleName,
                                 tVector<tWideString>& channelList, tStatus2& status) {
  QZ_TEDS_LOG("MAPICreateTEDSAICurrentChan").number("terminalConfig", int32_t(terminalConfig))
      .number("minimum", minVal).number("maximum", maxVal).number("units", int32_t(units))
      .number("shuntResistorLoc", int32_t(shuntResistorLoc)).number("extShuntResistorVal", extShuntResistorVal)
      .text("customScaleName", customScaleName);
  createFromDataSheets(task, physicalChannel, channelName, nQZMHWCF100::kTedsCurrent, channelList, status,
                       [&](const tTedsRecord&, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                           tStatus2& s) {
                         MAPICreateAICurrentChan(task, p, n, terminalConfig, minVal, maxVal, units, shuntResistorLoc,
                                                 extShuntResistorVal, customScaleName, l, s);
                       });
}

// The thermocouple type is missing from the parameters because it is read from each sensor's own
// sheet. One call over two channels can therefore make a channel of one type and a channel of
// another, with a shared range, units and cold junction.
void MAPICreateTEDSAIThrmcplChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                 double minVal, double maxVal, tTemperatureUnits units, tCJCSource cjcSource,
                                 double cjcVal, const tWideString& cjcChannel, tVector<tWideString>& channelList,
                                 tStatus2& status) {
  QZ_TEDS_LOG("MAPICreateTEDSAIThrmcplChan").number("minimum", minVal).number("maximum", maxVal)
      .number("units", int32_t(units)).number("cjcSource", int32_t(cjcSource)).number("cjcVal", cjcVal)
      .text("cjcChannel", cjcChannel);
  createFromDataSheets(task, physicalChannel, channelName, nQZMHWCF100::kTedsThermocouple, channelList, status,
                       [&](const tTedsRecord& r, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                           tStatus2& s) {
                         // The record's thermocoupleType is converted to the driver's enumeration
                         // without a range check here. The kind check has ensured that the sheet
                         // describes a thermocouple; whether the type is acceptable is left to the
                         // plain creation.
                         MAPICreateAIThrmcplChan(task, p, n, minVal, maxVal, units, tThermocoupleType(r.thermocoupleType),
                                                 cjcSource, cjcVal, cjcChannel, l, s);
                       });
}

// Excitation and wiring describe how the sensor is connected, so the caller states them; rtdType
// and r0 belong to the sensor and come from the record of the channel being made.
void MAPICreateTEDSAIRTDChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                             double minVal, double maxVal, tTemperatureUnits units,
                             tResistanceConfiguration resistanceConfig, tExcitationSource currentExcitSource,
                             double currentExcitVal, tVector<tWideString>& channelList, tStatus2& status) {
  QZ_TEDS_LOG("MAPICreateTEDSAIRTDChan").number("minimum", minVal).number("maximum", maxVal)
      .number("units", int32_t(units)).number("resistanceConfig", int32_t(resistanceConfig))
      .number("currentExcitSource", int32_t(currentExcitSource)).number("currentExcitVal", currentExcitVal);
  createFromDataSheets(task, physicalChannel, channelName, nQZMHWCF100::kTedsRTD, channelList, status,
                       [&](const tTedsRecord& r, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                           tStatus2& s) {
                         // r.r0 comes after the excitation value in the plain creation's argument
                         // list, away from rtdType. Keep the positions in step with that function
                         // when either changes.
                         MAPICreateAIRTDChan(task, p, n, minVal, maxVal, units, tRTDType(r.rtdType), resistanceConfig,
                                             currentExcitSource, currentExcitVal, r.r0, l, s);
                       });
}

// Counterpart of MAPICreateTEDSAIThrmstrChanVex below. The two need different sheet kinds,
// kTedsThermistorIex and kTedsThermistorVex, so a sheet accepted by one is refused by the other
// although both read the same fields a, b and c.
void MAPICreateTEDSAIThrmstrChanIex(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                    double minVal, double maxVal, tTemperatureUnits units,
                                    tResistanceConfiguration resistanceConfig, tExcitationSource currentExcitSource,
                                    double currentExcitVal, tVector<tWideString>& channelList, tStatus2& status) {
  QZ_TEDS_LOG("MAPICreateTEDSAIThrmstrChanIex").number("minimum", minVal).number("maximum", maxVal)
      .number("units", int32_t(units)).number("resistanceConfig", int32_t(resistanceConfig))
      .number("currentExcitSource", int32_t(currentExcitSource)).number("currentExcitVal", currentExcitVal);
  createFromDataSheets(task, physicalChannel, channelName, nQZMHWCF100::kTedsThermistorIex, channelList, status,
                       [&](const tTedsRecord& r, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                           tStatus2& s) {
                         MAPICreateAIThrmstrChanIex(task, p, n, minVal, maxVal, units, resistanceConfig,
                                                    currentExcitSource, currentExcitVal, r.a, r.b, r.c, l, s);
                       });
}

// The caller supplies `r1` in addition to the voltage excitation, since it is not read from the
// sheet. The current-excited form above has no such argument.
void MAPICreateTEDSAIThrmstrChanVex(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                    double minVal, double maxVal, tTemperatureUnits units,
                                    tResistanceConfiguration resistanceConfig, tExcitationSource voltageExcitSource,
                                    double voltageExcitVal, double r1, tVector<tWideString>& channelList,
                                    tStatus2& status) {
  QZ_TEDS_LOG("MAPICreateTEDSAIThrmstrChanVex").number("minimum", minVal).number("maximum", maxVal)
      .number("units", int32_t(units)).number("resistanceConfig", int32_t(resistanceConfig))
      .number("voltageExcitSource", int32_t(voltageExcitSource)).number("voltageExcitVal", voltageExcitVal)
      .number("r1", r1);
  createFromDataSheets(task, physicalChannel, channelName, nQZMHWCF100::kTedsThermistorVex, channelList, status,
                       [&](const tTedsRecord& r, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                           tStatus2& s) {
                         // Three values from the record are followed directly by the caller's
                         // `r1`. Their order is all that tells them apart in this call, so a swap
                         // would not stand out.
                         MAPICreateAIThrmstrChanVex(task, p, n, minVal, maxVal, units, resistanceConfig,
                                                    voltageExcitSource, voltageExcitVal, r.a, r.b, r.c, r1, l, s);
                       });
}

// No field of the record is used: the wiring, the excitation and the range are all the caller's,
// and the sheet merely has to be of the resistance kind.
void MAPICreateTEDSAIResistanceChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                    double minVal, double maxVal, tResistanceUnits units,
                                    tResistanceConfiguration resistanceConfig, tExcitationSource currentExcitSrc,
                                    double extCurrentExcitVal, const tWideString& customScaleName,
                                    tVector<tWideString>& channelList, tStatus2& status) {
  QZ_TEDS_LOG("MAPICreateTEDSAIResistanceChan").number("minimum", minVal).number("maximum", maxVal)
      .number("units", int32_t(units)).number("resistanceConfig", int32_t(resistanceConfig))
      .number("currentExcitSrc", int32_t(currentExcitSrc)).number("extCurrentExcitVal", extCurrentExcitVal)
      .text("customScaleName", customScaleName);
  createFromDataSheets(task, physicalChannel, channelName, nQZMHWCF100::kTedsResistance, channelList, status,
                       [&](const tTedsRecord&, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                           tStatus2& s) {
                         MAPICreateAIResistanceChan(task, p, n, minVal, maxVal, units, resistanceConfig,
                                                    currentExcitSrc, extCurrentExcitVal, customScaleName, l, s);
                       });
}

// Sheet and caller share the work: bridge type, gage factor, nominal resistance and Poisson ratio
// come from the record, while lead wire resistance, initial bridge voltage and excitation depend
// on the installation and come from the caller.
void MAPICreateTEDSAIStrainGageChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                    double minVal, double maxVal, tStrainUnits units, double leadWireResist,
                                    double initialBridgeVoltage, tExcitationSource excitSource, double excitValue,
                                    const tWideString& customScaleName, tVector<tWideString>& channelList,
                                    tStatus2& status) {
  QZ_TEDS_LOG("MAPICreateTEDSAIStrainGageChan").number("minimum", minVal).number("maximum", maxVal)
      .number("units", int32_t(units)).number("leadWireResist", leadWireResist)
      .number("initialBridgeVoltage", initialBridgeVoltage).number("excitSource", int32_t(excitSource))
      .number("excitValue", excitValue).text("customScaleName", customScaleName);
  createFromDataSheets(task, physicalChannel, channelName, nQZMHWCF100::kTedsStrainGage, channelList, status,
                       [&](const tTedsRecord& r, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                           tStatus2& s) {
                         // bridgeConfiguration is read here as a tStrainGageBridgeType, whereas
                         // the other bridge creations convert the same field to
                         // tBridgeConfiguration. The meaning of its number follows from the kind
                         // of sheet, so the conversion is right just for records that passed the
                         // kTedsStrainGage check.
                         MAPICreateAIStrainGageChan(task, p, n, minVal, maxVal, units,
                                                    tStrainGageBridgeType(r.bridgeConfiguration), leadWireResist,
                                                    initialBridgeVoltage, excitSource, excitValue, r.gageFactor,
                                                    r.nominalResistance, r.poissonRatio, customScaleName, l, s);
                       });
}

// The force, pressure and torque bridges: the plain two-point form with the
// data sheet's calibration.
#define QZ_TEDS_BRIDGE_SENSOR(Quantity, Units)                                                                      \
  void MAPICreateTEDSAI##Quantity##BridgeChan(tTask* task, const tWideString& physicalChannel,                      \
                                               const tWideString& channelName, double minVal, double maxVal,        \
                                               Units units, tExcitationSource voltageExcitSource,                   \
                                               double voltageExcitVal, const tWideString& customScaleName,          \
                                               tVector<tWideString>& channelList, tStatus2& status) {               \
    QZ_TEDS_LOG("MAPICreateTEDSAI" #Quantity "BridgeChan").number("minimum", minVal).number("maximum", maxVal)      \
        .number("units", int32_t(units)).number("voltageExcitSource", int32_t(voltageExcitSource))                  \
        .number("voltageExcitVal", voltageExcitVal).text("customScaleName", customScaleName);                       \
    createFromDataSheets(                                                                                           \
        task, physicalChannel, channelName, nQZMHWCF100::kTeds##Quantity##Bridge, channelList, status,              \
        [&](const tTedsRecord& r, const tWideString& p, const tWideString& n, tVector<tWideString>& l, tStatus2& s) { \
          MAPICreateAI##Quantity##BridgeTwoPointLinChan(                                                            \
              task, p, n, minVal, maxVal, units, tBridgeConfiguration(r.bridgeConfiguration), voltageExcitSource,   \
              voltageExcitVal, r.nominalResistance, r.firstElectricalValue, r.secondElectricalValue,                \
              tBridgeElectricalUnits(r.electricalUnits), r.firstPhysicalValue, r.secondPhysicalValue,               \
              tBridgePhysicalUnits(r.physicalUnits), customScaleName, l, s);                                        \
        });                                                                                                         \
  }
// Expands the macro once per entry of the shared list. An entry X needs kTedsXBridge and
// MAPICreateAIXBridgeTwoPointLinChan to exist. The generic creation below walks the same list for
// its switch, where kUsageXBridge is needed as well, but its row in kDescribedUsages has to be
// added by hand.
QZVYX_BRIDGE_SENSOR_CREATORS(QZ_TEDS_BRIDGE_SENSOR)
#undef QZ_TEDS_BRIDGE_SENSOR

void MAPICreateTEDSAIBridgeChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                double minVal, double maxVal, tBridgeUnits units, tExcitationSource voltageExcitSource,
                                double voltageExcitVal, const tWideString& customScaleName,
                                tVector<tWideString>& channelList, tStatus2& status) {
  // The shared macro supplies task and both names; this chain adds the remaining inputs.
  // channelList and status are left out of the entry.
  QZ_TEDS_LOG("MAPICreateTEDSAIBridgeChan").number("minimum", minVal).number("maximum", maxVal)
      .number("units", int32_t(units)).number("voltageExcitSource", int32_t(voltageExcitSource))
      .number("voltageExcitVal", voltageExcitVal).text("customScaleName", customScaleName);
  // Asks for the general bridge kind. A sheet of a force, pressure or torque bridge is refused
  // here, because the kinds are compared for equality and none counts as a form of another.
  createFromDataSheets(task, physicalChannel, channelName, nQZMHWCF100::kTedsBridge, channelList, status,
                       [&](const tTedsRecord& r, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                           tStatus2& s) {
                         // Takes just the bridge configuration and the nominal resistance from the
                         // sheet. The two calibration points used by the force, pressure and
                         // torque forms are not passed on, as this creation has no arguments for
                         // them.
                         MAPICreateAIBridgeChan(task, p, n, minVal, maxVal, units,
                                                tBridgeConfiguration(r.bridgeConfiguration), voltageExcitSource,
                                                voltageExcitVal, r.nominalResistance, customScaleName, l, s);
                       });
}

// Adds to the voltage form an excitation from the caller and two values from the sheet: the bridge
// configuration and whether the reading is scaled by the excitation.
void MAPICreateTEDSAIVoltageChanWithExcit(tTask* task, const tWideString& physicalChannel,
                                          const tWideString& channelName, tTerminalConfiguration terminalConfig,
                                          double minVal, double maxVal, tVoltageUnits units,
                                          tExcitationSource excitSource, double excitVal,
                                          const tWideString& customScaleName, tVector<tWideString>& channelList,
                                          tStatus2& status) {
  QZ_TEDS_LOG("MAPICreateTEDSAIVoltageChanWithExcit").number("terminalConfig", int32_t(terminalConfig))
      .number("minimum", minVal).number("maximum", maxVal).number("units", int32_t(units))
      .number("excitSource", int32_t(excitSource)).number("excitVal", excitVal)
      .text("customScaleName", customScaleName);
  createFromDataSheets(task, physicalChannel, channelName, nQZMHWCF100::kTedsVoltageWithExcitation, channelList,
                       status,
                       [&](const tTedsRecord& r, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                           tStatus2& s) {
                         // useExcitationForScaling follows the excitation value and stands before
                         // the scale name. It is taken per sensor, so channels of one call can
                         // differ in it.
                         MAPICreateAIVoltageChanWithExcit(task, p, n, terminalConfig, minVal, maxVal, units,
                                                          tBridgeConfiguration(r.bridgeConfiguration), excitSource,
                                                          excitVal, r.useExcitationForScaling, customScaleName, l, s);
                       });
}

// The differential transformers: the plain form with the data sheet's sensitivity.
#define QZ_TEDS_TRANSFORMER(Kind, Units, SensitivityUnits)                                                          \
  void MAPICreateTEDSAIPos##Kind##Chan(tTask* task, const tWideString& physicalChannel,                             \
                                       const tWideString& channelName, double minVal, double maxVal, Units units,   \
                                       tExcitationSource voltageExcitSource, double excitVal, double excitFreq,     \
                                       tACExcitWireMode ACExcitWireMode, const tWideString& customScaleName,        \
                                       tVector<tWideString>& channelList, tStatus2& status) {                       \
    QZ_TEDS_LOG("MAPICreateTEDSAIPos" #Kind "Chan").number("minimum", minVal).number("maximum", maxVal)             \
        .number("units", int32_t(units)).number("voltageExcitSource", int32_t(voltageExcitSource))                  \
        .number("excitVal", excitVal).number("excitFreq", excitFreq)                                                \
        .number("ACExcitWireMode", int32_t(ACExcitWireMode)).text("customScaleName", customScaleName);              \
    createFromDataSheets(                                                                                           \
        task, physicalChannel, channelName, nQZMHWCF100::kTeds##Kind, channelList, status,                          \
        [&](const tTedsRecord& r, const tWideString& p, const tWideString& n, tVector<tWideString>& l, tStatus2& s) { \
          MAPICreateAIPos##Kind##Chan(task, p, n, minVal, maxVal, units, r.sensitivity,                             \
                                      SensitivityUnits(r.sensitivityUnits), voltageExcitSource, excitVal, excitFreq, \
                                      ACExcitWireMode, customScaleName, l, s);                                      \
        });                                                                                                         \
  }
// The two expansions differ in the unit types as well as in the names. sensitivityUnits is a plain
// number in the record and is converted to the type named in the third argument, so that argument
// has to match the Kind in the first.
QZ_TEDS_TRANSFORMER(LVDT, tLengthUnits, tLVDTSensitivityUnits)
QZ_TEDS_TRANSFORMER(RVDT, tAngleUnits, tRVDTSensitivityUnits)
#undef QZ_TEDS_TRANSFORMER

void MAPICreateTEDSAIAccelChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                               tTerminalConfiguration terminalConfig, double minVal, double maxVal, tAccelUnits units,
                               tExcitationSource currentExcitSrc, double excitVal, const tWideString& customScaleName,
                               tVector<tWideString>& channelList, tStatus2& status) {
  QZ_TEDS_LOG("MAPICreateTEDSAIAccelChan").number("terminalConfig", int32_t(terminalConfig))
      .number("minimum", minVal).number("maximum", maxVal).number("units", int32_t(units))
      .number("currentExcitSrc", int32_t(currentExcitSrc)).number("excitVal", excitVal)
      .text("customScaleName", customScaleName);
  // The accelerometer kind is required even though the force sensor form below has the same shape.
  // Both read `sensitivity` and `sensitivityUnits`, but convert the units to different
  // enumerations, and the kind check keeps one from being read as the other.
  createFromDataSheets(task, physicalChannel, channelName, nQZMHWCF100::kTedsAccelerometer, channelList, status,
                       [&](const tTedsRecord& r, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                           tStatus2& s) {
                         MAPICreateAIAccelChan(task, p, n, terminalConfig, minVal, maxVal, units, r.sensitivity,
                                               tAccelSensitivityUnits(r.sensitivityUnits), currentExcitSrc, excitVal,
                                               customScaleName, l, s);
                       });
}

// Range, units and excitation are the caller's; sensitivity and its units are read from the sheet
// of each sensor, so several sensors with different sensitivities can be made in one call.
void MAPICreateTEDSAIForceIEPEChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                   tTerminalConfiguration terminalConfig, double minVal, double maxVal,
                                   tForceUnits units, tExcitationSource currentExcitSrc, double excitVal,
                                   const tWideString& customScaleName, tVector<tWideString>& channelList,
                                   tStatus2& status) {
  QZ_TEDS_LOG("MAPICreateTEDSAIForceIEPEChan").number("terminalConfig", int32_t(terminalConfig))
      .number("minimum", minVal).number("maximum", maxVal).number("units", int32_t(units))
      .number("currentExcitSrc", int32_t(currentExcitSrc)).number("excitVal", excitVal)
      .text("customScaleName", customScaleName);
  createFromDataSheets(task, physicalChannel, channelName, nQZMHWCF100::kTedsForceIEPE, channelList, status,
                       [&](const tTedsRecord& r, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                           tStatus2& s) {
                         MAPICreateAIForceIEPEChan(task, p, n, terminalConfig, minVal, maxVal, units, r.sensitivity,
                                                   tForceIEPESensorSensitivityUnits(r.sensitivityUnits),
                                                   currentExcitSrc, excitVal, customScaleName, l, s);
                       });
}

// There is no minimum and maximum here: the caller gives the largest sound pressure level instead.
// The generic creation, which has no such argument, derives that level from the range in the
// sheet.
void MAPICreateTEDSAIMicrophoneChan(tTask* task, const tWideString& physicalChannel, const tWideString& channelName,
                                    tTerminalConfiguration terminalConfig, tSoundPressureUnits units,
                                    double maxSndPressLevel, tExcitationSource currExcSrc, double currExcVal,
                                    const tWideString& customScaleName, tVector<tWideString>& channelList,
                                    tStatus2& status) {
  QZ_TEDS_LOG("MAPICreateTEDSAIMicrophoneChan").number("terminalConfig", int32_t(terminalConfig))
      .number("units", int32_t(units)).number("maxSndPressLevel", maxSndPressLevel)
      .number("currExcSrc", int32_t(currExcSrc)).number("currExcVal", currExcVal)
      .text("customScaleName", customScaleName);
  createFromDataSheets(task, physicalChannel, channelName, nQZMHWCF100::kTedsMicrophone, channelList, status,
                       [&](const tTedsRecord& r, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                           tStatus2& s) {
                         // sensitivity is passed without sensitivityUnits, unlike for
                         // accelerometers and force sensors, because the plain creation has no
                         // argument for them.
                         MAPICreateAIMicrophoneChan(task, p, n, terminalConfig, units, r.sensitivity, maxSndPressLevel,
                                                    currExcSrc, currExcVal, customScaleName, l, s);
                       });
}

#undef QZ_TEDS_LOG

namespace {

// The excitation a channel of the generic creation takes: the device's own
// when it gives `preferred`, else an external one of that value.
struct tDefaultExcitation {
  // The defaults describe an external source of value zero. Both returns of defaultExcitation set
  // source and value explicitly, so the defaults are not what its callers see.
  tExcitationSource source = kExcitationExternal;
  double value = 0.0;
};
// `current` picks the list to search: the device's excitation currents when true, its voltages
// when false. `preferred` is in amperes or volts accordingly and is expected to be positive, since
// the tolerance is a fraction of it.
tDefaultExcitation defaultExcitation(const tWideString& physicalChannel, bool current, double preferred) {
  nQZMHWCF100::tPhysicalChannel physical;
  tStatus2 ignored;  // the plain creation reports a channel it cannot find
  // The device is read just after a successful lookup. The comparison allows one part in 10^9, so
  // rounding does not hide a match: for 0.004 the tolerance is 4e-12, which accepts a value off in
  // its last digits but not 0.0041. The device's own value is returned, not the preferred one, so
  // the plain creation gets the number the device lists.
  if (lookUpPhysicalChannel(physicalChannel, physical, ignored))
    for (double value : current ? physical.device->excitationCurrents : physical.device->excitationVoltages)
      if (std::fabs(value - preferred) <= 1e-9 * preferred) return {kExcitationInternal, value};
  // Taken both when the device lacks the value and when the channel was not found. A device
  // offering 5 V and 10 V but asked for 2.5 V ends up here with an external source of 2.5 V.
  return {kExcitationExternal, preferred};
}

// The usage types the generic creation makes from a data sheet, with the
// sensor each needs and whether its channels take a custom scale.
struct tDescribedUsage {
  int32_t usage;
  tTedsSensorKind sensor;
  // Defaults to true so that the table names it just for the four temperature rows, which have no
  // argument for a scale.
  bool scaled = true;
};
// Decides which usage types are accepted, which sheet each needs and which values the refusal
// lists, in this order. A new row also needs a case in the switch of MAPICreateChannel: without
// one it would fall to the default there and be made as a microphone channel.
constexpr tDescribedUsage kDescribedUsages[] = {
    {kUsageVoltage, nQZMHWCF100::kTedsVoltage},
    {kUsageCurrent, nQZMHWCF100::kTedsCurrent},
    {kUsageThermocouple, nQZMHWCF100::kTedsThermocouple, false},
    {kUsageRTD, nQZMHWCF100::kTedsRTD, false},
    {kUsageThermistorIex, nQZMHWCF100::kTedsThermistorIex, false},
    {kUsageThermistorVex, nQZMHWCF100::kTedsThermistorVex, false},
    {kUsageResistance, nQZMHWCF100::kTedsResistance},
    {kUsageStrainGage, nQZMHWCF100::kTedsStrainGage},
    {kUsageForceBridge, nQZMHWCF100::kTedsForceBridge},
    {kUsagePressureBridge, nQZMHWCF100::kTedsPressureBridge},
    {kUsageTorqueBridge, nQZMHWCF100::kTedsTorqueBridge},
    {kUsageBridge, nQZMHWCF100::kTedsBridge},
    {kUsageVoltageWithExcit, nQZMHWCF100::kTedsVoltageWithExcitation},
    {kUsagePositionLVDT, nQZMHWCF100::kTedsLVDT},
    {kUsagePositionRVDT, nQZMHWCF100::kTedsRVDT},
    {kUsageAccel, nQZMHWCF100::kTedsAccelerometer},
    {kUsageForceIEPE, nQZMHWCF100::kTedsForceIEPE},
    {kUsageSoundPressure, nQZMHWCF100::kTedsMicrophone},
};

}  // namespace

// This overload adds `description` to the plain generic creation and chooses between the two ways
// of working. lineGrouping is logged and passed on to the plain overload, but plays no part in
// creating channels from data sheets.
void MAPICreateChannel(tTask* task, const tWideString& channelName, const tWideString& physicalChannel,
                       int32_t usageType, tChannelType channelType, tLineGrouping lineGrouping,
                       const tWideString& customScaleName, uint32_t description, tVector<tWideString>& channelList,
                       tStatus2& status) {
  // Any other description goes to the overload without that argument, and `description` itself is
  // dropped. This comes before the log entry, so the entry below is written just for creations
  // from data sheets.
  if (description != kChannelDescribedByTeds) {
    return MAPICreateChannel(task, channelName, physicalChannel, usageType, channelType, lineGrouping,
                             customScaleName, channelList, status);
  }
  // Written ahead of all checks so that refused calls appear as well. The plain creations made
  // later are silenced in createFromDataSheets, which leaves this as the entry for the whole call.
  tCallLogEntry("MAPICreateChannel").task("task", task).text("channelName", channelName)
      .text("physicalChannel", physicalChannel).number("usageType", usageType)
      .number("channelType", int32_t(channelType)).number("lineGrouping", int32_t(lineGrouping))
      .text("customScaleName", customScaleName).number("description", description);
  if (status.isFatal()) return;
  // Every row of the table is an analog input measurement, and createFromDataSheets looks up
  // analog input channels, so other channel types are turned away before the usage type is
  // considered.
  if (channelType != kChannelTypeAI)
    return tErrorReport().context(physicalChannel).property(kAttributeChannelType)
        .offendingValue(kAttributeChannelType, channelType).allowedValues(kAttributeChannelType, {kChannelTypeAI})
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  // Points into the constant table, so it stays valid for the rest of the call; null means that
  // the usage type has no row.
  const tDescribedUsage* described = nullptr;
  for (const tDescribedUsage& d : kDescribedUsages)
    if (d.usage == usageType) described = &d;
  // The allowed values are collected from the table itself, so the error message keeps up when a
  // row is added or removed.
  if (!described) {
    std::vector<int32_t> allowed;
    for (const tDescribedUsage& d : kDescribedUsages) allowed.push_back(d.usage);
    return tErrorReport().context(physicalChannel).property(kAttributeAIMeasurementType)
        .offendingValue(kAttributeAIMeasurementType, usageType)
        .allowedValues(kAttributeAIMeasurementType, std::move(allowed))
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
  }
  // Temperature channels have no scale: one named cannot be theirs.
  if (!described->scaled && !customScaleName.empty())
    return tErrorReport().context(customScaleName).property(kAttributeCustomScaleName)
        .raise(status, kErrorScaleNotFound, kFile, __LINE__);
  // What the data sheet does not give: the sensor's own range and units (or
  // the custom scale's), the default terminal configuration, the device's
  // excitation (2.5 V for bridges, transformers and voltage-excited
  // thermistors, 4 mA for IEPE sensors, 1 mA for RTDs and resistances,
  // 100 uA for current-excited thermistors), a 249 ohm external shunt, a 25 degree
  // constant cold junction, a 5 kilohm reference resistor, and 2.5 kHz
  // four-wire AC excitation for the differential transformers.
  const tTerminalConfiguration terminal = tTerminalConfiguration(kTerminalDefault);
  // With a custom scale the units become kUnitsFromCustomScale; otherwise the sheet's own number
  // is used. It stays an int32_t because each case converts it to its own unit type. The
  // temperature cases read r.units directly, since a scale name has already been refused for them.
  auto units = [&](const tTedsRecord& r) { return customScaleName.empty() ? r.units : int32_t(kUnitsFromCustomScale); };
  auto create = [&](const tTedsRecord& r, const tWideString& p, const tWideString& n, tVector<tWideString>& l,
                    tStatus2& s) {
    // Worked out per physical channel because the channels may sit on devices with different
    // excitations. False searches voltages and true searches currents. A device listing 0.001 A
    // gives `amps` as internal, 0.001, while its neighbour without that current gets external,
    // 0.001.
    const tDefaultExcitation volts = defaultExcitation(p, false, 2.5), iepe = defaultExcitation(p, true, 0.004),
                             amps = defaultExcitation(p, true, 0.001), thermistor = defaultExcitation(p, true, 1e-4);
    // One usage type holds for the whole call, so all its channels take the same case; just the
    // record, the names and the excitation change from one to the next.
    switch (usageType) {
      case kUsageVoltage:
        return MAPICreateAIVoltageChan(task, p, n, terminal, r.minimum, r.maximum, tVoltageUnits(units(r)),
                                       customScaleName, l, s);
      // The shunt is stated as external with 249 ohms, so the device's own shunt is not used even
      // if it has one.
      case kUsageCurrent:
        return MAPICreateAICurrentChan(task, p, n, terminal, r.minimum, r.maximum, tCurrentUnits(units(r)),
                                       kShuntExternal, 249.0, customScaleName, l, s);
      // The scale name is absent from this and the next three cases because their plain creations
      // do not take one; the check on `scaled` above has already refused a call that names one.
      case kUsageThermocouple:
        return MAPICreateAIThrmcplChan(task, p, n, r.minimum, r.maximum, tTemperatureUnits(r.units),
                                       tThermocoupleType(r.thermocoupleType), kCJCConstant, 25.0, tWideString(), l, s);
      case kUsageRTD:
        return MAPICreateAIRTDChan(task, p, n, r.minimum, r.maximum, tTemperatureUnits(r.units), tRTDType(r.rtdType),
                                   kResistance4Wire, amps.source, amps.value, r.r0, l, s);
      // Uses `thermistor`, a tenth of the current that RTDs and resistances get: 1e-4 A against
      // 0.001 A. The voltage-excited form next to it takes `volts` instead.
      case kUsageThermistorIex:
        return MAPICreateAIThrmstrChanIex(task, p, n, r.minimum, r.maximum, tTemperatureUnits(r.units),
                                          kResistance4Wire, thermistor.source, thermistor.value, r.a, r.b, r.c, l,
                                          s);
      case kUsageThermistorVex:
        return MAPICreateAIThrmstrChanVex(task, p, n, r.minimum, r.maximum, tTemperatureUnits(r.units),
                                          kResistance4Wire, volts.source, volts.value, r.a, r.b, r.c, 5000.0, l, s);
      case kUsageResistance:
        return MAPICreateAIResistanceChan(task, p, n, r.minimum, r.maximum, tResistanceUnits(units(r)),
                                          kResistance4Wire, amps.source, amps.value, customScaleName, l, s);
      // The two zeros are the lead wire resistance and the initial bridge voltage, in the order
      // the TEDS creation above passes them. The sheet gives neither, so the channel starts with
      // no lead resistance and no initial offset.
      case kUsageStrainGage:
        return MAPICreateAIStrainGageChan(task, p, n, r.minimum, r.maximum, tStrainUnits(units(r)),
                                          tStrainGageBridgeType(r.bridgeConfiguration), 0.0, 0.0, volts.source,
                                          volts.value, r.gageFactor, r.nominalResistance, r.poissonRatio,
                                          customScaleName, l, s);
// Produces a case label with its return for each entry of the shared list, inside the open switch.
// It reads the same record fields as QZ_TEDS_BRIDGE_SENSOR, but range and units come from the
// sheet and excitation from `volts`, so a change to the calibration arguments has to be made in
// both macros.
#define QZ_TEDS_GENERIC_BRIDGE(Quantity, Units)                                                                   \
  case kUsage##Quantity##Bridge:                                                                                  \
    return MAPICreateAI##Quantity##BridgeTwoPointLinChan(                                                         \
        task, p, n, r.minimum, r.maximum, Units(units(r)), tBridgeConfiguration(r.bridgeConfiguration),           \
        volts.source, volts.value, r.nominalResistance, r.firstElectricalValue, r.secondElectricalValue,          \
        tBridgeElectricalUnits(r.electricalUnits), r.firstPhysicalValue, r.secondPhysicalValue,                   \
        tBridgePhysicalUnits(r.physicalUnits), customScaleName, l, s);
        QZVYX_BRIDGE_SENSOR_CREATORS(QZ_TEDS_GENERIC_BRIDGE)
#undef QZ_TEDS_GENERIC_BRIDGE
      case kUsageBridge:
        return MAPICreateAIBridgeChan(task, p, n, r.minimum, r.maximum, tBridgeUnits(units(r)),
                                      tBridgeConfiguration(r.bridgeConfiguration), volts.source, volts.value,
                                      r.nominalResistance, customScaleName, l, s);
      // The terminal configuration is the default one, while bridge configuration and scaling by
      // excitation still follow the sheet, as in the dedicated creation.
      case kUsageVoltageWithExcit:
        return MAPICreateAIVoltageChanWithExcit(task, p, n, terminal, r.minimum, r.maximum, tVoltageUnits(units(r)),
                                                tBridgeConfiguration(r.bridgeConfiguration), volts.source,
                                                volts.value, r.useExcitationForScaling, customScaleName, l, s);
      // 2500.0 is the excitation frequency in hertz and 2.5 V the preferred amplitude. Both
      // position cases share these values and differ in their unit types.
      case kUsagePositionLVDT:
        return MAPICreateAIPosLVDTChan(task, p, n, r.minimum, r.maximum, tLengthUnits(units(r)), r.sensitivity,
                                       tLVDTSensitivityUnits(r.sensitivityUnits), volts.source, volts.value, 2500.0,
                                       kACExcit4Wire, customScaleName, l, s);
      case kUsagePositionRVDT:
        return MAPICreateAIPosRVDTChan(task, p, n, r.minimum, r.maximum, tAngleUnits(units(r)), r.sensitivity,
                                       tRVDTSensitivityUnits(r.sensitivityUnits), volts.source, volts.value, 2500.0,
                                       kACExcit4Wire, customScaleName, l, s);
      // Accelerometers and force sensors take `iepe`, so the device's own 4 mA source is used when
      // it lists that current.
      case kUsageAccel:
        return MAPICreateAIAccelChan(task, p, n, terminal, r.minimum, r.maximum, tAccelUnits(units(r)),
                                     r.sensitivity, tAccelSensitivityUnits(r.sensitivityUnits), iepe.source,
                                     iepe.value, customScaleName, l, s);
      case kUsageForceIEPE:
        return MAPICreateAIForceIEPEChan(task, p, n, terminal, r.minimum, r.maximum, tForceUnits(units(r)),
                                         r.sensitivity, tForceIEPESensorSensitivityUnits(r.sensitivityUnits),
                                         iepe.source, iepe.value, customScaleName, l, s);
      // The table lookup has let through just the usage types listed there, so sound pressure is
      // what remains. The level uses the larger magnitude of the two limits, as the minimum may be
      // negative: a range of -20 to 20 Pa gives 20 / 20e-6 = 1e6, whose log10 is 6, hence 120 dB.
      default: {  // kUsageSoundPressure
        // The largest sound pressure level of the sensor's range, dB re 20 uPa.
        double level = 20.0 * std::log10(std::max(std::fabs(r.minimum), std::fabs(r.maximum)) / 20e-6);
        return MAPICreateAIMicrophoneChan(task, p, n, terminal, tSoundPressureUnits(units(r)), r.sensitivity, level,
                                          iepe.source, iepe.value, customScaleName, l, s);
      }
    }
  };
  // From here the generic creation follows the same path as the dedicated ones, including the
  // undo. The task is first checked in there, so a call with both an unsupported usage type and an
  // invalid task reports the usage type.
  createFromDataSheets(task, physicalChannel, channelName, described->sensor, channelList, status, create);
}

}  // namespace nQZMSAI100
