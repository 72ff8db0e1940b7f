// What the three thyristor kinds (SCR, TRIAC, SIDAC) share in the model
// check: the holding current, read from a bench transient in which the
// supply of a latched device falls slowly.
#pragma once

#include "check/figure.h"

namespace devices {

// The bench's names: the supply VS drives node s, the load runs from s to
// node a, the device's anode (MT2) is node a and its cathode (MT1) ground.
//
// The holding current of the latched device while the supply falls, from
// the time `falls_from` on: the load current at the moment the device
// voltage starts to rise as fast as the supply falls. There the load line
// leaves the on-state characteristic and the device drops out, so this is
// the last current a meter in series would show before the current
// collapses. `sign` is -1 for a device conducting from MT1 to MT2 (the
// supply negative); the current is given as a magnitude.
check::Reading holding_current(const check::Simulator& sim, int sign, double falls_from);

}  // namespace devices
