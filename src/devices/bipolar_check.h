// The model check's readers that the bipolar transistors share.
#pragma once

#include "check/figure.h"

namespace devices {

// fT, the frequency where the small-signal current gain falls to 1, at the
// collector current (up to the one of row icmax_row, ICmax) where it is
// highest; `where` is that current. The circuit must hold the gain sweep's
// source VLOG (the base drive 10^v(lg) of ICmax/10, node lg) and the
// collector source VC. No value when the gain does not fall to 1 below 1 THz.
check::Reading transition_frequency(const check::Subject& subject, const check::Simulator& sim,
                                    int icmax_row);

}  // namespace devices
