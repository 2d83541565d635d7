// Host-context helpers of the task exports: the configuration store a host
// application context names, and the flush of a task's pending host events.
#pragma once

#include <cstdint>
#include <string>

#include <oxkrt/hostTypes.h>
#include <qzmdbg/tStatus2.h>

#include "utilities/caseInsensitive.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

// The location prefix of an INI store.
inline constexpr char16_t kIniStoragePrefix[] = u"127.0.0.1:INIFILESTORAGE=";

// The INI store that the application's "QZ-Vyrex.ApplicationStorageFile"
// setting names, as a location: an absolute path follows the prefix
// unchanged, a relative one follows the application's path. Read once per
// application reference and remembered; true when the setting was read.
bool getApplicationStorageURL(uint32_t applicationReference, tCaseInsensitiveWString& location,
                              tStatusRecord& status);

// The offline store that "QZ-Vyrex.OfflineStorage" names; true when read.
// An absent setting empties the location without an error; any other
// refusal of the host is kErrorItemNotSupported.
bool getOfflineStorageURL(uint32_t applicationReference, tCaseInsensitiveWString& location,
                          tStatusRecord& status);

// Replaces the reference with the variant's "targetAppRef" attribute when it
// has one (nothing for a null variant).
void getTargetAppRefFromVariant(OxkVariant variant, uint32_t* applicationReference, tStatusRecord& status);

// The store of a host context: the application store of the reference (0
// when the pointer is null; updated from the variant first when both are
// given), else the offline store, else empty.
void getStorageURLForHostContext(uint32_t* applicationReference, OxkVariant variant,
                                 tCaseInsensitiveWString& location, tStatusRecord& status);
void getTargetStorageURLWithStatus(uint32_t* applicationReference, OxkVariant variant,
                                   tCaseInsensitiveWString& location, nQZMDBG100::tStatus2& status);

// Session-qualified object names: the plain name followed by a tail that
// names its store. A name holding "::||::" anywhere (any letter case, alone
// or as the start of "::||::URL=" or "::||::hostname=") counts as qualified.
inline constexpr char16_t kQualifiedMarker[] = u"::||::";
inline constexpr char16_t kUrlMarker[] = u"::||::URL=";
inline constexpr char16_t kHostnameMarker[] = u"::||::hostname=";

// Whether the name already carries "::||::" (ignoring case).
bool holdsQualifiedMarker(const tCaseInsensitiveWString& name);

// A name without a marker gets the text the configuration-session manager
// gives for the caller's session appended unchanged (none without a manager,
// or once the status holds an error). A name that cannot grow raises
// kErrorOutOfMemory at `source`, `line`.
// With `sessionLine` the session's text is made first, its failure raised
// there.
void qualifyNameWithSession(const void* session, tCaseInsensitiveWString& name, nQZMDBG100::tStatus2& status,
                            const char* source, uint32_t line, uint32_t sessionLine = 0);

// The scale form: name + "::||::URL=" + the store of the host application
// (empty without one; a null reference counts as 0). Nothing once the status
// holds an error; the name is then unchanged. Callers call it only for a name
// without "::||::".
void appendAppRefURL(uint32_t* applicationReference, tCaseInsensitiveWString& name, nQZMDBG100::tStatus2& status);

// Cuts a qualified name at its first "::||::URL=" (searched first) or else its
// first "::||::hostname=": the text before the marker is the plain name, the
// text after it the tail; neither gets the marker. Without either marker the
// tail is empty and the plain name the whole input. `qualified` and `plain`
// may be the same string.
void splitQualifiedName(const tCaseInsensitiveWString& qualified, tCaseInsensitiveWString& tail,
                        tCaseInsensitiveWString& plain, nQZMDBG100::tStatus2& status);

// A host text that names one terminal at most, as the framework takes it:
// converted from the system code page, white space filtered and trimmed.
// Split as a channel list only to count its names: two or more raise
// kErrorMoreThanOneTerminal (oxkutility, line 1265) with report keys 43
// (`attributeID`) and 49 (the count); the output keeps the whole filtered
// text either way (empty for an empty or absent string). Nothing while the
// status holds an error.
void hostStringToSingleTerminalW(uint32_t attributeID, LStrHandle terminal, std::u16string& out,
                                 nQZMDBG100::tStatus2& status);

// Asks the host to flush the task's pending host events (kErrorHostEventsNotSupported when the
// host has no "OMFlushPendingEvents").
void flushPendingHostEvents(const void* task, tStatusRecord& status);
void flushPendingEventsWithStatus(const void* task, nQZMDBG100::tStatus2& status);

// The constant host strings of task events, in static storage (never
// allocated or freed): the class name "QZVYR", the type name "Task" and the
// host type library "Types.udr".
LStrHandle taskClassNameHandle();
LStrHandle taskTypeNameHandle();
LStrHandle taskTypeLibraryHandle();

// Whether the host offers both "UDRegisterSesnKind" and "OMFlushPendingEvents".
bool hostSupportsEvents();

// The host's version text ("gOXKRTVersion" of the host run-time) split at
// its points: major the text before the first ".", minor the text after it
// up to the next. Without a "." both stay as they were; an empty part at the
// end (or a host without the export) gives kErrorHostVersionUnavailable.
// Nothing while the record holds an error.
void getHostVersionParts(std::string& major, std::string& minor, tStatusRecord& record);

}  // namespace nQZOXKAI100
