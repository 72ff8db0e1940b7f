// The insulated-gate bipolar transistor: a subcircuit of an output PNP (NPN
// for P-channel) transistor (model QOUT) driven by a level-3 MOS transistor
// (model MFIN), with collector-emitter and base-emitter diodes, resistors, a
// gate-emitter capacitor, a gate-collector capacitance network, an optional
// capacitance-transition network and an optional emitter lead inductance.
#pragma once

#include "worksheet/generator.h"

namespace devices {

extern const worksheet::DeviceKind kIgbt;

}  // namespace devices
