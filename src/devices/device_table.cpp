/*
 * Looks device kinds up in kDeviceTable, by bounds-checked index or by a command name rebuilt from
 * kind_name on each call, so no second list of names has to be kept in step.
 */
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

std::string command_name(const worksheet::DeviceKind& kind) {
  std::string name = kind.kind_name;
  // Only spaces and A to Z change, whatever the locale: "DARLINGTON BJT" becomes "darlington-bjt".
  for (char& c : name) c = c == ' ' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return name;
}

const worksheet::DeviceKind* kind_of_command_name(std::string_view name) {
  for (const worksheet::DeviceKind* kind : kDeviceTable)
    if (command_name(*kind) == name) return kind;
  return nullptr;
}

}  // namespace devices
