// Calendar fields <-> .NET DateTime ticks (100 ns since 0001-01-01, kind in bits 62-63).
#pragma once

#include <cstdint>

namespace zorvik {

class DateTimeArgBuilder {
 public:
  static constexpr int64_t ticks_per_microsecond = 10;
  static constexpr int64_t ticks_per_second = 10000000;
  static constexpr int64_t ticks_per_minute = 600000000;
  static constexpr int64_t ticks_per_hour = 36000000000;
  static constexpr int64_t ticks_per_day = 864000000000;
  static constexpr int64_t max_ticks = 3155378975999999999;  // 9999-12-31 23:59:59.9999999
  static constexpr int kind_shift = 62;
  static constexpr uint64_t ticks_mask = (uint64_t(1) << kind_shift) - 1;

  enum Kind : int32_t { unspecified = 0, utc = 1, local = 2 };

  int32_t kind = unspecified;
  int32_t year = 1;
  int32_t month = 1;
  int32_t day = 1;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t microsecond = 0;

  DateTimeArgBuilder() = default;
  explicit DateTimeArgBuilder(int64_t ticks) { from_ticks(ticks); }

  bool is_leap_year() const;
  // Calendar fields to ticks without kind bits; false when the fields are not a valid .NET DateTime.
  bool to_ticks_non_kind(int64_t& ticks) const;
  bool to_ticks(int64_t& ticks) const;
  void add_shift(int64_t& ticks) const;
  // Ticks minus the UTC offset, with kind bits; false when the UTC value leaves the valid range.
  bool to_utc_ticks(int64_t offset, int64_t& ticks) const;
  // Time of day shifted by the offset and wrapped into one day, with kind bits.
  void to_time_ticks(int64_t offset, int64_t& ticks) const;
  void from_ticks(int64_t ticks);

  static const int32_t m_days_to_month365[13];
  static const int32_t m_days_to_month366[13];
};

}  // namespace zorvik
