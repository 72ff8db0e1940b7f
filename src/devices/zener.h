// The zener diode: a two-terminal subcircuit of a forward diode DF across
// anode and cathode and a reverse branch, a diode DR in series with the DC
// source VZ, that carries the breakdown.
#pragma once

#include "worksheet/generator.h"

namespace devices {

extern const worksheet::DeviceKind kZener;

}  // namespace devices
