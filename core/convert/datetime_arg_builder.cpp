/*
 * Converts between calendar fields and a 64-bit word with the tick count in the low 62 bits and
 * the kind in the top two. to_ticks_non_kind checks the date and counts the days; to_ticks and
 * to_utc_ticks build on it and OR the kind in last, so that range comparisons run on plain ticks.
 * from_ticks goes the other way, splitting the word and then dividing the day number by ever
 * shorter calendar cycles.
 */
#include "core/convert/datetime_arg_builder.h"

namespace zorvik {

const int32_t DateTimeArgBuilder::m_days_to_month365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const int32_t DateTimeArgBuilder::m_days_to_month366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

bool DateTimeArgBuilder::is_leap_year() const { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool DateTimeArgBuilder::to_ticks_non_kind(int64_t& ticks) const {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  const int32_t* days_to_month = is_leap_year() ? m_days_to_month366 : m_days_to_month365;
  if (day < 1 || day > days_to_month[month] - days_to_month[month - 1]) return false;
  int64_t y = year - 1;
  // Whole days before this date: for 2000-03-01, y is 1999, so 729635 + 499 - 19 + 4 + 60 + 0 =
  // 730179.
  int64_t days = 365 * y + y / 4 - y / 100 + y / 400 + days_to_month[month - 1] + day - 1;
  ticks = days * ticks_per_day + hour * ticks_per_hour + minute * ticks_per_minute + second * ticks_per_second +
          int64_t(microsecond) * ticks_per_microsecond;
  return ticks <= max_ticks;
}

bool DateTimeArgBuilder::to_ticks(int64_t& ticks) const {
  if (!to_ticks_non_kind(ticks)) return false;
  add_shift(ticks);
  return true;
}

void DateTimeArgBuilder::add_shift(int64_t& ticks) const {
  ticks = int64_t(uint64_t(ticks) | (uint64_t(uint32_t(kind) & 3) << kind_shift));
}

bool DateTimeArgBuilder::to_utc_ticks(int64_t offset, int64_t& ticks) const {
  int64_t local = 0;
  if (!to_ticks_non_kind(local)) return false;
  int64_t shifted = 0;
  if (local < offset || __builtin_sub_overflow(local, offset, &shifted) || shifted > max_ticks) return false;
  ticks = shifted;
  add_shift(ticks);
  return true;
}

void DateTimeArgBuilder::to_time_ticks(int64_t offset, int64_t& ticks) const {
  int64_t t = hour * ticks_per_hour + minute * ticks_per_minute + second * ticks_per_second +
              int64_t(microsecond) * ticks_per_microsecond;
  // The added day keeps the dividend positive: 01:00 at +02:00 gives (1 + 24 - 2) % 24 = 23:00.
  ticks = (t + ticks_per_day - offset % ticks_per_day) % ticks_per_day;
  add_shift(ticks);
}

void DateTimeArgBuilder::from_ticks(int64_t word) {
  kind = int32_t(uint64_t(word) >> kind_shift);
  int64_t t = int64_t(uint64_t(word) & ticks_mask);
  int64_t n = t / ticks_per_day;
  int64_t y400 = n / 146097;
  n %= 146097;
  int64_t y100 = n / 36524;
  // The last day of a 400-year cycle, n = 146096, divides to 4 and still belongs to the fourth
  // century.
  if (y100 == 4) y100 = 3;
  n -= 36524 * y100;
  int64_t y4 = n / 1461;
  n -= 1461 * y4;
  int64_t y1 = n / 365;
  if (y1 == 4) y1 = 3;
  n -= 365 * y1;
  year = int32_t(400 * y400 + 100 * y100 + 4 * y4 + y1 + 1);
  bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
  const int32_t* days_to_month = leap ? m_days_to_month366 : m_days_to_month365;
  // No month exceeds 31 days, so this guess is never too late and the loop only moves forward: n =
  // 59 in a common year starts at 2 and ends at 3, March 1.
  int32_t m = int32_t(n / 32) + 1;
  while (m < 12 && n >= days_to_month[m]) ++m;
  month = m;
  day = int32_t(n - days_to_month[m - 1] + 1);
  hour = int32_t((t / ticks_per_hour) % 24);
  minute = int32_t((t / ticks_per_minute) % 60);
  second = int32_t((t / ticks_per_second) % 60);
  microsecond = int32_t((t / ticks_per_microsecond) % 1000000);
}

}  // namespace zorvik
