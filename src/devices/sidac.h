// The sidac: a two-terminal subcircuit of two transistor latches (one per
// direction), a back-to-back pair of breakover diodes, and resistors for
// leakage, on-state slope and holding.
#pragma once

#include "worksheet/generator.h"

namespace devices {

extern const worksheet::DeviceKind kSidac;

}  // namespace devices
