// The junction field-effect transistor: a two-line SPICE model card of type
// NJF or PJF, depletion or enhancement.
#pragma once

#include "worksheet/generator.h"

namespace devices {

extern const worksheet::DeviceKind kJfet;

}  // namespace devices
