/*
 * Returns the fixed date while one is set, otherwise the system clock's local date.
 */
#include "platform/clock.h"

#include <ctime>
#include <optional>

namespace platform {

namespace {
std::optional<Date> fixed_date;
}  // namespace

Date today() {
  if (fixed_date) return *fixed_date;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void set_fixed_date(const Date& date) { fixed_date = date; }
void clear_fixed_date() { fixed_date.reset(); }

}  // namespace platform
