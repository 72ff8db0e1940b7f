// The small-signal MOS field-effect transistor: a four-line level-1 SPICE
// model card of type NMOS or PMOS, enhancement or depletion, with a comment
// line for the channel length and width it assumes.
#pragma once

#include "worksheet/generator.h"

namespace devices {

extern const worksheet::DeviceKind kMosfet;

}  // namespace devices
