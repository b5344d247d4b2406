// Decimal digits and exponent -> .NET System.Decimal (lo, mid, hi, flags).
#pragma once

#include <cstdint>

namespace zorvik {

class DecimalArgOutBuilder {
 public:
  static constexpr int32_t max_scale = 28;
  static constexpr int32_t max_digits = 29;

  // Zeroes the four words.
  explicit DecimalArgOutBuilder(uint32_t* words);

  // rounding_position: the number of digits that will be fed, the last of them deciding the
  // rounding of the others (-1: no rounding); sticky: some digit after that one is not zero.
  void begin_accept_decimal(int32_t sign, int64_t exponent, int32_t rounding_position, bool sticky);
  // Appends `count` (1..9) decimal digits whose value is `value`.
  void accept_decimal_mantissa(uint32_t value, int32_t count);
  // Writes the flags word; false on overflow.
  bool end_accept_decimal();

  void imul_and_add(uint32_t multiplier, uint32_t addend);
  // mantissa * 100 + value > 2^96 - 1
  bool is_overflow_estimated(uint32_t value) const;
  bool is_zero() const;
  void move_exponent_to_mantissa();

  bool is_overflow() const { return m_overflow; }
  int64_t exponent() const { return m_exponent; }

 private:
  bool round_up_needed(int32_t digit) const;
  // mantissa * multiplier + addend would not fit 96 bits
  bool would_overflow(uint32_t multiplier, uint32_t addend) const;

  uint32_t* m_words;
  bool m_overflow = false;
  int32_t m_rounding_position = -1;
  int64_t m_exponent = 0;
  int32_t m_sign = 0;
  int32_t m_count = 0;
  bool m_sticky = false;
};

}  // namespace zorvik
