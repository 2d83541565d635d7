// What the reader and the writer share (inside the framework): their
// attribute owner, whose timeout the task caches for the library, and the
// pieces of a transfer of samples.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include <qzvyx/attributes/tAttributeOwner.h>
#include <qzvyxfu_testing.h>

namespace nQZMSAI100 {

// Samples per channel handed to a strategy in one scale call: blocks this
// long keep the copies of a many-channel transfer long and few (a channel's
// block is 512 KiB of doubles), where short ones switch between the
// channels' data every few pages.
inline constexpr uint64_t kTransferBlockSamples = qzvyxTesting::kTransferBlockSamples;

// The attributes of a reader or writer. A commit of its timeout attribute
// (by the library's timeout update or by any attribute set) makes the
// task's cached timeout NaN, so that the cache never claims a value the
// attribute no longer holds.
// The elements one sample of a digital channel of `lines` lines fills in the
// format: 1 for a port format as wide as its lines, its line count for the
// line formats (17 and 18); 0 for a format it cannot have.
uint32_t digitalScaledDataWidth(uint32_t lines, uint32_t format);
// The bytes of one element of the format; 0 for a format without elements.
uint32_t elementBytes(uint32_t format);

// A channel scaler's answer to getScaledDataWidth: the channel's `width` in
// the format, or for 0 the code (nothing once the status holds an error),
// naming the channel and the format.
uint32_t answerScaledDataWidth(uint32_t width, std::u16string_view channel, uint32_t format, int32_t code,
                               tStatus2& status);

class tTransferAttributes final : public tAttributeOwner {
 public:
  tTransferAttributes(tAttributeOwnerKind kind, tAttributeOwner* parent, uint32_t timeoutAttribute,
                      double& cachedTimeout) noexcept
      : tAttributeOwner(kind, parent), _timeoutAttribute(timeoutAttribute), _cachedTimeout(cachedTimeout) {}
  uint32_t commitAttribute(tAttributeBase& attribute, tStatus2& status) override;
  // The reader's: every commit of the waveform-attribute mode (0x1225) or of
  // read-all-available (0x1215) that succeeds is copied into the task's
  // fields, whichever path set or reset the attribute.
  void copyCommitsInto(int32_t* waveformAttributeMode, uint32_t* readAllAvailable) noexcept {
    _waveformAttributeMode = waveformAttributeMode;
    _readAllAvailable = readAllAvailable;
  }
  // A commit of the attribute `identifier` that succeeds is followed by
  // `hook` with its context (the reader or writer), whose error fails the commit.
  using tCommitHook = void (*)(void* context, tAttributeBase& attribute, tStatus2& status);
  void commitWith(uint32_t identifier, tCommitHook hook, void* context) noexcept {
    _hookedAttribute = identifier;
    _commitHook = hook;
    _commitContext = context;
  }

  // The attribute of that identifier as an attribute of T; null when there
  // is none or it holds another type.
  template <class T>
  nQZMEL200::tAttribute<T>* typed(uint32_t identifier) const {
    nQZMEL200::iAttribute* attribute = getAttribute(identifier);
    return attribute ? nQZORB100::orbCast<nQZMEL200::tAttribute<T>>(attribute) : nullptr;
  }
  // When a transfer that begins now stops waiting, by the timeout attribute
  // (its seconds in `seconds`; -1, or beyond about 31 years, waits without
  // limit). A timeout that is NaN or below 0 but not -1 gives
  // kErrorInvalidTimeout naming the attribute.
  std::chrono::steady_clock::time_point deadline(double& seconds, tStatus2& status) const;

 private:
  uint32_t _timeoutAttribute;
  double& _cachedTimeout;
  uint32_t _hookedAttribute = 0;
  tCommitHook _commitHook = nullptr;
  void* _commitContext = nullptr;
  int32_t* _waveformAttributeMode = nullptr;
  uint32_t* _readAllAvailable = nullptr;
};

}  // namespace nQZMSAI100
