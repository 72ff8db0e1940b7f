// Transfer curves of a power transistor for the model check: the output
// terminal held at a fixed voltage by a source, the gate swept from off up
// through the currents of interest, as a curve tracer draws them. The
// transconductance and the output conductance are read from such curves, so
// every operating point is reached from the switched-off transistor by small
// steps rather than solved from nothing.
//
// The figure's circuit names the sources and nodes the setup gives (for a
// power MOSFET "VD d 0 DC 0", "VG g 0 DC 0", "X1 d g 0 $(model)").
#pragma once

#include "check/figure.h"

namespace devices {

struct TransferSetup {
  int sign = 1;                      // 1, or -1 for a P device: every bias is negated
  const char* output_source = "vd";  // the source holding the output terminal (lower case)
  const char* gate_source = "vg";    // the source driving the gate (lower case)
  const char* gate_node = "g";
  double output_voltage = 10;          // the output voltage's magnitude, V
  double gate_from = 0, gate_to = 20;  // the gate sweep, as N-device voltages, V
  double gate_step = 0.01;             // V
};

// Sets the gate sweep for a threshold (as an N device's, V) and a
// transconductance g (S), where `current` (A) is the largest current to be
// read: from 2 V below the threshold, so that even a threshold of 0 starts
// switched off, to 20 V above it, or further when a square law with that g
// needs more (three times 2 x current / g), in 2500 steps.
void set_gate_sweep(TransferSetup& setup, double threshold, double g, double current);

// The slope d|I| / d|VG| of the transfer curve at the output voltage, where
// |I| reaches `current` (A); `where` is the output voltage.
check::Reading transconductance(const check::Simulator& sim, const TransferSetup& setup,
                                double current);

// The slope d|I| / d|VO| at the output voltage and at the gate voltage where
// |I| reaches `current` (A): the difference of two transfer curves taken
// half a volt below and above it. `where` is the output voltage.
check::Reading output_conductance(const check::Simulator& sim, const TransferSetup& setup,
                                  double current);

}  // namespace devices
