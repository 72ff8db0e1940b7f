// The Darlington transistor: a three-terminal subcircuit of a driver Q1
// (area 0.1) feeding the base of the output transistor Q2, one model QPWR,
// with optional base-emitter resistors R1 and R2 and optional diodes D1
// (collector-emitter) and D2 (across Q1's base-emitter junction).
#pragma once

#include "worksheet/generator.h"

namespace devices {

extern const worksheet::DeviceKind kDarlington;

}  // namespace devices
