// The host's C interface for running host programs (VIs): the table of plain
// function pointers GetCInterfaceFunctionTable gives, by entry index, with
// the signature of each entry the library calls, and the control-value table
// an opened VI hands back. 0 is success for every entry that reports.
#pragma once

#include <cstdint>

#include <oxkrt/hostTypes.h>

extern "C" {

// One control of an opened VI: where its value lives (a byte for a Boolean,
// a u32 for an integer, an LStrHandle for a string) and a word the setters
// clear before they write.
struct tHostControlValue {
  void* storage;
  uint32_t flag;
  uint32_t reserved;
};
static_assert(sizeof(tHostControlValue) == 16, "one 16-byte entry per control");

// The error area the host fills on a refusal.
inline constexpr size_t kHostCInterfaceErrorAreaSize = 256;

// Entry 1: fills the thread's context word.
typedef int32_t (*tHostCIContextOpen)(uint64_t* context, int32_t mode, int32_t reserved);
// Entries 2 and 3: release and prepare the thread's context.
typedef int32_t (*tHostCIContextUse)(uint64_t context);
// Entry 4: a context of the call's own.
typedef int32_t (*tHostCICallContextNew)(void* a, void* b, void* c, uint32_t* contextNumber, void* errorArea);
// Entry 5: opens the VI at the path.
typedef int32_t (*tHostCIOpenVI)(uint32_t contextNumber, const char* path, void* a, void* b, uint32_t* viReference,
                                 tHostControlValue** controls, uint64_t* further, void* errorArea);
// Entry 6: readies the VI to run.
typedef int32_t (*tHostCIPrepareVI)(uint32_t viReference);
// Entry 9: runs the VI.
typedef int32_t (*tHostCIRunVI)(uint32_t viReference, uint32_t option, void* reserved, void* errorArea);
// Entries 10 and 11: release the call's context, close the VI.
typedef int32_t (*tHostCIRelease)(uint32_t* number);
// Entries 34 and 35: a string control's text, in two argument orders.
typedef int32_t (*tHostCISetStringSlotFirst)(void* slot, int32_t count, const char* bytes);
typedef int32_t (*tHostCISetStringBytesFirst)(const char* bytes, int32_t count, void* slot);

enum : int32_t {
  kHostCIContextOpen = 1,
  kHostCIContextRelease = 2,
  kHostCIContextPrepare = 3,
  kHostCICallContextNew = 4,
  kHostCIOpenVI = 5,
  kHostCIPrepareVI = 6,
  kHostCIRunVI = 9,
  kHostCICallContextRelease = 10,
  kHostCICloseVI = 11,
  kHostCISetStringSlotFirst = 34,
  kHostCISetStringBytesFirst = 35,
  kHostCIEntryCount = 36,
};

}  // extern "C"
