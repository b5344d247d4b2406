/*
 * Converts day, second and microsecond fields to 100-nanosecond ticks, with a range check, and
 * back.
 */
#include "core/convert/timespan_arg_builder.h"

namespace zorvik {

void TimeSpanArgBuilder::normalize() {
  days += 1;
  // Days -1, seconds 86399, microseconds 999999 become 0, 0, -1: same total.
  int64_t rest = int64_t(seconds) * 1000000 + microseconds - 86400000000;
  seconds = int32_t(rest / 1000000);
  microseconds = int32_t(rest % 1000000);
}

bool TimeSpanArgBuilder::is_overflow(int64_t total_seconds, int64_t us) {
  if (total_seconds < -max_seconds || total_seconds > max_seconds) return true;
  if (total_seconds == max_seconds || total_seconds == -max_seconds)
    return us < -max_microseconds || us > max_microseconds;
  return false;
}

bool TimeSpanArgBuilder::to_ticks(int64_t& ticks) {
  if (days < 0) normalize();
  int64_t s = int64_t(days) * 86400 + seconds;
  // Must precede the multiplication, which could otherwise overflow int64_t.
  if (is_overflow(s, microseconds)) return false;
  ticks = (s * 1000000 + microseconds) * 10;
  return true;
}

// Division truncates toward zero, so nonzero fields take the sign of ticks; a remainder below 10
// ticks is dropped.
void TimeSpanArgBuilder::from_ticks(int64_t ticks) {
  int64_t d = ticks / ticks_per_day;
  days = int32_t(d);
  seconds = int32_t(ticks / ticks_per_second - d * 86400);
  microseconds = int32_t((ticks / 10) % 1000000);
}

}  // namespace zorvik
