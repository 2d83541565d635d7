/*
 * Gives the defaulted constructor and destructor of the description their single out-of-line
 * definition.
 */
#include "utilities/genericStatusDescription.h"

namespace nQZOXKAI100::nQZQUOKKO_1_0 {

tGenericStatusDescription::tGenericStatusDescription() noexcept = default;
tGenericStatusDescription::~tGenericStatusDescription() = default;

}  // namespace nQZOXKAI100::nQZQUOKKO_1_0
