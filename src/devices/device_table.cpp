#include "devices/device_table.h"

#include "devices/bjt.h"
#include "devices/darlington.h"
#include "devices/diode.h"
#include "devices/igbt.h"
#include "devices/jfet.h"
#include "devices/mosfet.h"
#include "devices/power_bjt.h"
#include "devices/power_mosfet.h"
#include "devices/scr.h"
#include "devices/sidac.h"
#include "devices/triac.h"
#include "devices/zener.h"

namespace devices {

const DeviceEntry kDeviceTable[kDeviceCount] = {
    {"DIODE", &kDiode},
    {"ZENER DIODE", &kZener},
    {"BJT", &kBjt},
    {"POWER BJT", &kPowerBjt},
    {"DARLINGTON BJT", &kDarlington},
    {"JFET", &kJfet},
    {"MOSFET", &kMosfet},
    {"POWER MOSFET", &kPowerMosfet},
    {"IGBT", &kIgbt},
    {"SCR", &kScr},
    {"TRIAC", &kTriac},
    {"SIDAC", &kSidac},
};

const char* kind_name(int index) {
  if (index < 0 || index >= kDeviceCount) return "";
  return kDeviceTable[index].kind_name;
}

const worksheet::DeviceKind* kind_of(int index) {
  if (index < 0 || index >= kDeviceCount) return nullptr;
  return kDeviceTable[index].kind;
}

}  // namespace devices
