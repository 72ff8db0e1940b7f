// The local date, read once at start.
#pragma once

namespace platform {

struct Date {
  int year = 1997;  // e.g. 2026
  int month = 1;    // 1..12
  int day = 1;      // 1..31
};

// Today's local date from the system clock.
Date today();

// Makes today() return a fixed date (tests); nullptr-like reset with clear.
void set_fixed_date(const Date& date);
void clear_fixed_date();

}  // namespace platform
