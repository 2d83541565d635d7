// Configuration files: the tasks, global channels and scales of a store
// written to a file and read back into a store, and the filter preferences
// the host's property nodes follow.
#pragma once

#include <cstdint>
#include <vector>

#include <qzvyx/enums.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

// Writes the tasks, global channels and scales of the store `store` names
// (empty: the default store) to `file`: INI (the store's own sections, so
// that the file opens as a store) or tab-delimited ("Task", "Chan" and
// "Scale" lines, each followed by its "key<TAB>value" lines). The objects
// refer to each other by name; their GUIDs stay the store's. The file is
// written whole or not at all (a temporary file beside it, synced and
// renamed); with `replace` 0 an existing file is refused (kErrorFileExists).
QZVYXFU_API void exportTasksChannelsScalesToFile(const tWideString& file, const tWideString& store,
                                                 tURL::tFileFormat format, uint32_t replace, tStatus2& status);
// Reads such a file whole, checks every object (kErrorConfigurationSyntax
// naming the line that cannot be read; kErrorStoredNameInUse naming an
// object whose class and name the store holds, unless `replace` is not 0)
// and then adds them all to the store in one change, with new GUIDs (an
// object replaced keeps its GUID), or changes nothing.
QZVYXFU_API void importTasksChannelsScalesFromFile(const tWideString& file, tURL::tFileFormat format,
                                                   const tWideString& store, uint32_t replace, tStatus2& status);

// The filter preferences: per filter kind a value and a list of names,
// kept in the default store so that a later process sees them. The value
// is a set of filter levels: an attribute is shown when its levels (the
// catalogue's filter column) share a bit with the value.
class QZVYXFU_API tFilterPreferences {
 public:
  static tFilterPreferences* getInstance(tStatus2& status);

  // The identifiers of the class's attributes (task, channel, timing,
  // trigger, reader, writer or device, ignoring case) whose levels meet the
  // value, in identifier order. A value of 0 becomes the kind's stored value
  // first; an unknown class then gives kErrorFilterClassUnknown.
  void getFilteredIDs(uint32_t filterKind, const tWideString& className, uint32_t& value,
                      std::vector<int32_t>& identifiers, tStatus2& status);
  // The configured devices' names, in configuration order.
  void getConfDevices(uint32_t filterKind, std::vector<tWideString>& names, tStatus2& status);
  void setFilterPref(uint32_t filterKind, uint32_t value, const std::vector<tWideString>& names, tStatus2& status);
  // 0 and no names for a kind never set.
  void getFilterPref(uint32_t filterKind, uint32_t& value, std::vector<tWideString>& names, tStatus2& status);
};

}  // namespace nQZMSAI100
