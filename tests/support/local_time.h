// A local wall-clock time from its fields, so that expected log texts hold in any time zone.
#pragma once

#include <chrono>
#include <ctime>

namespace boralmi {

inline std::chrono::system_clock::time_point local_time(int year, int month, int day, int hour, int minute,
                                                        int second, int millis = 0) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&fields)) + std::chrono::milliseconds(millis);
}

}  // namespace boralmi
