#include "devices/device_table.h"

namespace devices {

const char* kind_name(int index) {
  const worksheet::DeviceKind* kind = kind_of(index);
  return kind != nullptr ? kind->kind_name : "";
}

const worksheet::DeviceKind* kind_of(int index) {
  if (index < 0 || index >= kDeviceCount) return nullptr;
  return kDeviceTable[index];
}

}  // namespace devices
