/*
 * Supplies the callback that passes a fetched value through unchanged.
 */
#include "elements.h"

namespace panel {

extern "C" double __stdcall identityValue(VariableBinding* binding) { return binding->value; }

}  // namespace panel
