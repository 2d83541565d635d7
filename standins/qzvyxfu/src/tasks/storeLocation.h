// Where a task's stored configuration lives: the location text of the
// framework's callers, and the tasks of a store.
#pragma once

#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/enums.h>

#include "tasks/taskModel.h"

namespace nQZMSAI100 {

struct tLocation {
  tWideString storePath;  // the INI file of a local store; empty for none
};

// Reads a location: empty, a name of this system ("127.0.0.1", "localhost",
// "."), "<this system>:INIFILESTORAGE=<path>", or a bare path of an INI file.
// False, with kErrorRemoteTargetNotSupported naming it, for another system.
bool parseLocation(const tWideString& text, tLocation& location, tStatus2& status);

// The tasks of a configuration text, one section each, named by the task's
// name: INI "[Task <name>]" sections, or tab-delimited lines.
void readTaskSections(tURL::tFileFormat format, const tWideString& text,
                      std::vector<nQZMHWCF100::tIniSection>& sections, tStatus2& status);
// The section of that task (ignoring case), or null.
const nQZMHWCF100::tIniSection* findTaskSection(const std::vector<nQZMHWCF100::tIniSection>& sections,
                                                std::u16string_view name);
// The stored task of that name at the location: false when the location has
// no store, the store's file does not exist or it holds no such task.
bool findStoredTask(const tLocation& location, std::u16string_view name, nQZMHWCF100::tIniSection& section,
                    tStatus2& status);
// Applies a task's section to a configuration: its channels are added, its
// timing and trigger keys replace those values; then the whole is checked
// as the timing and trigger functions check their values.
void applyTaskSection(const nQZMHWCF100::tIniSection& section, tTaskConfiguration& configuration, tStatus2& status);

}  // namespace nQZMSAI100
