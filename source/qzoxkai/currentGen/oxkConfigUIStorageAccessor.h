// The frame of the configuration-interface session exports: not traced, no
// task, the configuration-interface token manager's mutex held from the
// token's lookup to after the last output (so two of these calls never
// overlap, and a release waits for the one running), the caller's error text
// written after it was released. The rows of these exports are
// codegen/storageSessionExports.tsv (kind configUI); the opening, release
// and token getters are oxkConfigUIStorageAccessor.cpp.
#pragma once

#include <cstdint>
#include <utility>

#include <qzvyx/storage.h>

#include "source/qzoxkai/store/tStorageSessionReaderAccessor.h"

namespace nQZOXKAI100 {

// The frame's token kind on the configuration-interface sessions: a token
// that names none is the bare kErrorNoSuchToken.
struct tConfigUISessions : tStorageTokenKind<nQZMS100::tConfigUIStorageSessionAccessor> {
  static tLock lock();
  static tObject* lookUp(uint32_t token, tStatus2& status);
};

using tConfigUIWork = tStorageObjectWork<nQZMS100::tConfigUIStorageSessionAccessor>;
int32_t runConfigUIFrame(LStrHandle* errorText, uint32_t token, void* context, tConfigUIWork work) noexcept;
// `work(accessor, status)` on the session the token names.
template <class Work>
int32_t runConfigUIExport(LStrHandle* errorText, uint32_t token, Work&& work) noexcept {
  return runStorageObjectExport<nQZMS100::tConfigUIStorageSessionAccessor, runConfigUIFrame>(
      errorText, token, std::forward<Work>(work));
}

}  // namespace nQZOXKAI100
