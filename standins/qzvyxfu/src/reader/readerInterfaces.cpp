// The framework's parts of the reading interfaces: the strategy base, the
// scaler interfaces' destructors and the receiver interfaces' identities.
#include <qzvyx/scalingStrategy.h>
#include <qzvyx/streamAttributes.h>

#include <algorithm>

namespace nQZMSRL100 {

namespace {
constexpr const char* kFile = "tScalingStrategy";

// The getters return references, so an unset vector needs an object to refer to. The
// function-local static is built on the first call and shared by all strategies.
const tVector<uint32_t>& noChannelIDs() {
  static const tVector<uint32_t> empty;
  return empty;
}
const tVector<tScaler>& noScalers() {
  static const tVector<tScaler> empty;
  return empty;
}
}  // namespace

iScaler::~iScaler() = default;
iScalingStrategy::~iScalingStrategy() = default;
tScalingStrategy::~tScalingStrategy() = default;

tScaledDataFormat tScalingStrategy::getScaledDataFormat(tStatus2&) const { return scaledDataFormat; }

// Keeps the address of the caller's vector, not a copy: it must outlive its use here, and later
// changes to it show through getChannelIDs. A status that is already fatal leaves the earlier
// vector in place.
void tScalingStrategy::setChannelIDVtr(const tVector<uint32_t>& channelIDs, tStatus2& status) {
  if (status.isNotFatal()) _channelIDs = &channelIDs;
}

void tScalingStrategy::setScalerVtr(const tVector<tScaler>& scalers, tStatus2& status) {
  if (status.isNotFatal()) _scalers = &scalers;
}

void tScalingStrategy::endScaling(uint64_t, uint64_t, tStatus2&) {}

// Returns 1 when the mask is taken and 0 when it is refused, which keeps the earlier one. A null
// mask is accepted only with a count of 0. The bytes are borrowed, so the caller keeps them alive.
uint32_t tScalingStrategy::setMask(uint32_t count, const uint8_t* mask, tStatus2& status) {
  if (status.isFatal() || (count && !mask)) return 0;
  _maskCount = count;
  _mask = mask;
  return 1;
}

void tScalingStrategy::setDeinterleaveSupportChannelInfoVtr(const tVector<tDeinterleaveSupportChannelInfo>& info,
                                                            tStatus2& status) {
  if (status.isNotFatal()) _deinterleaveInfo = &info;
}

const tVector<uint32_t>& tScalingStrategy::getChannelIDs() const noexcept {
  return _channelIDs ? *_channelIDs : noChannelIDs();
}

const tVector<tScaler>& tScalingStrategy::getScalers() const noexcept { return _scalers ? *_scalers : noScalers(); }

// Goes through two tables: k is a position in the channel IDs, and the ID found there indexes the
// scalers. With IDs {2, 0}, k = 0 gives scalers[2]. Either index out of range gives null, as does
// a strategy whose vectors were not set.
iScaler* tScalingStrategy::getChannelScaler(size_t k) const noexcept {
  const tVector<uint32_t>& ids = getChannelIDs();
  const tVector<tScaler>& scalers = getScalers();
  if (k >= ids.size() || ids[k] >= scalers.size()) return nullptr;
  return scalers[ids[k]].scaler;
}

// The widest sample among the selected channels in the current format, 0 when there are none. A
// channel without a scaler fails the whole query instead of being skipped.
uint32_t tScalingStrategy::_getMaximumScaledDataWidth(tStatus2& status) const {
  if (status.isFatal()) return 0;
  uint32_t widest = 0;
  for (size_t k = 0; k < getChannelIDs().size(); ++k) {
    iScaler* scaler = getChannelScaler(k);
    if (!scaler) {
      status.setCode(kErrorMissingObject, nQZMSAI100::kFrameworkComponent, kFile, __LINE__);
      return 0;
    }
    widest = std::max(widest, scaler->getScaledDataWidth(scaledDataFormat, status));
  }
  // A scaler can fail the status inside the loop, so a width gathered up to then is dropped.
  return status.isFatal() ? 0 : widest;
}

}  // namespace nQZMSRL100

namespace nQZMSEL200 {

const tClassImplementation iMultiChannelStreamAttributes2::___myClassImplementation{
    "nQZMSEL200::iMultiChannelStreamAttributes2"};
// The ID is the address of the object above, so that object needs exactly one definition in the
// program.
const tClassID iMultiChannelStreamAttributes2::___classID = &iMultiChannelStreamAttributes2::___myClassImplementation;

const tClassImplementation iMultiChannelStreamAttributesUtf8::___myClassImplementation{
    "nQZMSEL200::iMultiChannelStreamAttributesUtf8"};
const tClassID iMultiChannelStreamAttributesUtf8::___classID =
    &iMultiChannelStreamAttributesUtf8::___myClassImplementation;

}  // namespace nQZMSEL200
