// The silicon controlled rectifier: a subcircuit of a PNP-NPN transistor
// latch with breakdown diodes for forward breakover, reverse breakdown and
// the gate-cathode junction, and resistors for leakage, gate and on-state.
#pragma once

#include "worksheet/generator.h"

namespace devices {

extern const worksheet::DeviceKind kScr;

}  // namespace devices
