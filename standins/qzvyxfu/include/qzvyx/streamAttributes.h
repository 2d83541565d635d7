// The receivers a task's reader hands each channel's timing and named
// attributes to during a read: t0 (the time of the channel's first sample
// read), dt (the time between samples) and the named attributes the
// framework attaches to a channel's data (text, f64 and two kinds of 32-bit
// integer).
//
// A receiver is the caller's object (the library's waveform-attributes
// callback implements both interfaces with one set of operations); the
// reader calls it only inside readWithAttributes and refetchAttributes, on
// the reading thread, with channel indices below the number of channels the
// read delivers (in the read's channel order). Every operation does nothing
// once the status holds an error.
//
// The slots are fixed: 1 and 2 the type queries (const, then not), 3 the
// destructor, 4 setT0, 5 setDt, 6 setTextAttribute, 7 setF64Attribute,
// 8 setIntegerAttributeA, 9 setIntegerAttributeB.
//
// Names and texts are NUL-terminated UTF-8 on both interfaces, passed as
// the address of a pointer that the receiver hands on unchanged.
#pragma once

#include <cstdint>

#include <qzorb/tObject.h>
#include <qzvyx/qzvyx.h>
#include <qzvyx/tTask.h>

namespace nQZMSEL200 {

using nQZMDBG100::tStatus2;
using nQZORB100::tClassID;
using nQZORB100::tClassImplementation;

// The 64.64 fixed-point times of the receivers: t0 an absolute time (seconds
// since 1970-01-01 00:00 UTC), dt a relative one of the same layout (the
// unsigned fraction in units of 2^-64 s, then the signed whole seconds).
using tSSTimeAbsolute = nQZMSAI100::tSSTimeAbsolute;
using tSSTimeRelative = nQZMSAI100::tSSTimeAbsolute;

// A name or text of a named attribute.
using tAttributeText = const char*;

// The names of the attributes the simulated reader delivers with mode
// 10141 (see iTaskReader.h), and their kinds.
inline constexpr const char* kStreamAttributeChannelName = "channelName";  // text: the channel's name
inline constexpr const char* kStreamAttributeUnits = "units";    // text: the channel's units
inline constexpr const char* kStreamAttributeMinimum = "expectedMinimum";     // f64: the channel's minimum
inline constexpr const char* kStreamAttributeMaximum = "expectedMaximum";     // f64: the channel's maximum
inline constexpr const char* kStreamAttributeLineCount = "lineCount";   // integer A: lines of a digital channel
inline constexpr const char* kStreamAttributeFirstSample = "firstSample"; // integer B: index of the first sample

// The operations of both receiver interfaces, in slot order; `Interface` is
// the interface they belong to.
template <class Interface>
class tStreamAttributesOperations {
 public:
  /* 1 */ virtual const void* ___CPPKRLDynamicCast(tClassID id) const = 0;
  /* 2 */ virtual void* ___CPPKRLDynamicCast(tClassID id) = 0;
  /* 3 */ virtual ~tStreamAttributesOperations() = default;
  /* 4 */ virtual void setT0(uint32_t channel, const tSSTimeAbsolute& t0, tStatus2& status) = 0;
  /* 5 */ virtual void setDt(uint32_t channel, const tSSTimeRelative& dt, tStatus2& status) = 0;
  /* 6 */ virtual void setTextAttribute(uint32_t channel, const tAttributeText& name, const tAttributeText& text,
                                        tStatus2& status) = 0;
  /* 7 */ virtual void setF64Attribute(uint32_t channel, const tAttributeText& name, const double& value,
                                       tStatus2& status) = 0;
  /* 8 */ virtual void setIntegerAttributeA(uint32_t channel, const tAttributeText& name, int32_t value,
                                            tStatus2& status) = 0;
  /* 9 */ virtual void setIntegerAttributeB(uint32_t channel, const tAttributeText& name, uint32_t value,
                                            tStatus2& status) = 0;
};

class QZVYXFU_API iMultiChannelStreamAttributes2
    : public tStreamAttributesOperations<iMultiChannelStreamAttributes2> {
 public:
  static const tClassImplementation ___myClassImplementation;
  static const tClassID ___classID;
};

// The same operations, the texts in UTF-8.
class QZVYXFU_API iMultiChannelStreamAttributesUtf8
    : public tStreamAttributesOperations<iMultiChannelStreamAttributesUtf8> {
 public:
  static const tClassImplementation ___myClassImplementation;
  static const tClassID ___classID;
};

}  // namespace nQZMSEL200
