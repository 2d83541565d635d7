// The custom scales by session-qualified name, as the per-attribute entry
// points read and change them (qzvyx/namedAccessorsApi.h): the scale model
// of customScales.h, and for the stored scale's author and options the
// stored object (tasks/namedStoredObjects.h).
//
// Texts: the description (0x1226) and the scaled units (0x191B); the
// pre-scaled units (0x18F7, set as creation checks them) and the kind
// (0x1929, tScaleType); the parameters of the scale's own kind: a linear
// scale's slope and y-intercept (0x1227, 0x1228), a map-ranges scale's
// scaled maximum and minimum and pre-scaled maximum and minimum (0x1229,
// 0x1230, 0x1231, 0x1232), a polynomial scale's forward and reverse
// coefficients (0x1234, 0x1235), a table scale's scaled and pre-scaled
// values (0x1236, 0x1237). A parameter of another kind is
// kErrorAttributeNotSupported naming the scale; a set the creation would
// refuse changes nothing.
#pragma once

#include <cstdint>

#include <qzpal/tVector.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

void namedScaleGet(uint32_t identifier, const tWideString& name, tWideString& value, tStatus2& status);
void namedScaleGet(uint32_t identifier, const tWideString& name, int32_t& value, tStatus2& status);
void namedScaleGet(uint32_t identifier, const tWideString& name, double& value, tStatus2& status);
void namedScaleGet(uint32_t identifier, const tWideString& name, uint32_t& value, tStatus2& status);
void namedScaleGet(uint32_t identifier, const tWideString& name, nQZPAL100::tVector<double>& value,
                   tStatus2& status);
void namedScaleSet(uint32_t identifier, const tWideString& name, const tWideString& value, tStatus2& status);
void namedScaleSet(uint32_t identifier, const tWideString& name, int32_t value, tStatus2& status);
void namedScaleSet(uint32_t identifier, const tWideString& name, double value, tStatus2& status);
void namedScaleSet(uint32_t identifier, const tWideString& name, const nQZPAL100::tVector<double>& value,
                   tStatus2& status);

}  // namespace nQZMSAI100
