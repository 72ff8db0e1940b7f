// The diode: a two-line SPICE model card of type D from three forward
// points, the blocking voltage, the reverse current, a capacitance point and
// the recovery time.
#pragma once

#include "worksheet/generator.h"

namespace devices {

extern const worksheet::DeviceKind kDiode;

// N and RS carried from one pass to the next (start values for Si).
struct DiodeFit {
  long double n = 1.7L;
  long double rs = 0.042L;
};
extern DiodeFit diode_fit;

}  // namespace devices
