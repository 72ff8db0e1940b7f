// The triac: a subcircuit of two transistor latches (one per direction of
// main current), a breakover diode for each direction and a gate network
// whose controlled sources steer the gate current into the latch of the right
// direction in each of the four trigger quadrants.
#pragma once

#include "worksheet/generator.h"

namespace devices {

extern const worksheet::DeviceKind kTriac;

}  // namespace devices
