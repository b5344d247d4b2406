// timedelta fields (days, seconds, microseconds) <-> .NET TimeSpan ticks.
#pragma once

#include <cstdint>

namespace zorvik {

class TimeSpanArgBuilder {
 public:
  static constexpr int64_t max_seconds = 922337203685;
  static constexpr int32_t max_microseconds = 477580;  // beyond the bound seconds
  static constexpr int64_t ticks_per_day = 864000000000;
  static constexpr int64_t ticks_per_second = 10000000;

  int32_t days = 0;
  int32_t seconds = 0;
  int32_t microseconds = 0;

  TimeSpanArgBuilder() = default;
  explicit TimeSpanArgBuilder(int64_t ticks) { from_ticks(ticks); }
  TimeSpanArgBuilder(int32_t d, int32_t s, int32_t us) : days(d), seconds(s), microseconds(us) {}

  // Gives all three fields the sign of the total (for a negative day count).
  void normalize();
  static bool is_overflow(int64_t total_seconds, int64_t microseconds);
  // False when the span does not fit a .NET TimeSpan.
  bool to_ticks(int64_t& ticks);
  void from_ticks(int64_t ticks);
};

}  // namespace zorvik
