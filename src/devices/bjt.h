// The small-signal bipolar transistor: a four-line Gummel-Poon model card of
// type NPN or PNP.
#pragma once

#include "worksheet/generator.h"

namespace devices {

extern const worksheet::DeviceKind kBjt;

}  // namespace devices
