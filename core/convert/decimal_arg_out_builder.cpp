/*
 * Builds a 96-bit integer in the caller's words from groups of decimal digits, then adds scale and
 * sign. Groups go in most significant first, between begin_accept_decimal and end_accept_decimal;
 * for plain zero the end call alone is enough. Overflow is remembered in a flag and reported at
 * the end, so feeding needs no checks.
 */
#include "core/convert/decimal_arg_out_builder.h"

#include "core/convert/ten_pow.h"

namespace zorvik {

DecimalArgOutBuilder::DecimalArgOutBuilder(uint32_t* words) : m_words(words) {
  for (int i = 0; i < 4; ++i) m_words[i] = 0;
}

void DecimalArgOutBuilder::begin_accept_decimal(int32_t sign, int64_t exponent, int32_t rounding_position,
                                                bool sticky) {
  m_sign = sign;
  m_exponent = exponent;
  m_rounding_position = rounding_position;
  m_sticky = sticky;
}

void DecimalArgOutBuilder::imul_and_add(uint32_t multiplier, uint32_t addend) {
  uint64_t carry = addend;
  for (int i = 0; i < 3; ++i) {
    // Cannot overflow 64 bits: even the largest 32-bit factors leave room for a 32-bit carry.
    uint64_t v = uint64_t(m_words[i]) * multiplier + carry;
    m_words[i] = uint32_t(v);
    carry = v >> 32;
  }
  if (carry != 0) m_overflow = true;
}

bool DecimalArgOutBuilder::would_overflow(uint32_t multiplier, uint32_t addend) const {
  uint64_t carry = addend;
  for (int i = 0; i < 3; ++i) carry = (uint64_t(m_words[i]) * multiplier + carry) >> 32;
  return carry != 0;
}

bool DecimalArgOutBuilder::is_overflow_estimated(uint32_t value) const {
  // floor((2^96 - 1) / 100) = 0x028F5C28 F5C28F5C 28F5C28F, remainder 35
  static const uint32_t limit[3] = {0x28F5C28F, 0xF5C28F5C, 0x028F5C28};
  for (int i = 2; i >= 0; --i) {
    if (m_words[i] != limit[i]) return m_words[i] > limit[i];
  }
  // At the limit itself, 100 * limit + 35 is exactly 2^96 - 1, so 36 is the first value that does
  // not fit.
  return value > 35;
}

bool DecimalArgOutBuilder::is_zero() const { return m_words[0] == 0 && m_words[1] == 0 && m_words[2] == 0; }

bool DecimalArgOutBuilder::round_up_needed(int32_t digit) const {
  // Half to even: the mantissa's parity is that of its last decimal digit.
  return digit > 5 || (digit == 5 && (m_sticky || (m_words[0] & 1)));
}

void DecimalArgOutBuilder::accept_decimal_mantissa(uint32_t value, int32_t count) {
  int32_t digit = -1;  // the rounding digit, when this group holds it
  if (m_rounding_position >= 0 && m_count + count == m_rounding_position) {
    digit = int32_t(value % 10);
    value /= 10;
    --count;
  }
  // A digit can be given up only while decimals remain; an integer that is too big goes on to set
  // the overflow flag.
  if (count > 0 && m_count + count == max_digits && m_exponent < 0) {
    // 29 digits that do not fit 96 bits (once rounded) keep 28: the dropped digit becomes the
    // rounding digit and the one below it joins the sticky part, so the value is rounded once.
    uint32_t multiplier = uint32_t(TenPow::pow(uint32_t(count)));
    bool too_big = would_overflow(multiplier, value);
    if (!too_big && digit >= 0) {
      uint32_t saved[3] = {m_words[0], m_words[1], m_words[2]};
      imul_and_add(multiplier, value);
      bool all_ones = m_words[0] == 0xFFFFFFFF && m_words[1] == 0xFFFFFFFF && m_words[2] == 0xFFFFFFFF;
      too_big = all_ones && round_up_needed(digit);
      m_words[0] = saved[0], m_words[1] = saved[1], m_words[2] = saved[2];
    }
    if (too_big) {
      // Example: 7.92281625142643375935439503355 first leaves 29 digits equal to 2^96 - 1 and a
      // rounding digit 5 that would carry out. That 5 becomes sticky, the digit before it, also 5,
      // decides, and the result is 7.922816251426433759354395034.
      if (digit > 0) m_sticky = true;
      digit = int32_t(value % 10);
      value /= 10;
      --count;
      ++m_exponent;
    }
  }
  m_count += count;
  if (count > 0) imul_and_add(uint32_t(TenPow::pow(uint32_t(count))), value);
  if (digit >= 0 && round_up_needed(digit)) imul_and_add(1, 1);
}

void DecimalArgOutBuilder::move_exponent_to_mantissa() {
  int64_t e = m_exponent;
  // Steps of nine because 10^9 is the largest power of ten that fits the 32-bit multiplier:
  // exponent 12 multiplies by 10^9, then by 10^3.
  while (e >= 9 && !m_overflow) {
    imul_and_add(1000000000u, 0);
    e -= 9;
  }
  if (e > 0 && !m_overflow) imul_and_add(uint32_t(TenPow::pow(uint32_t(e))), 0);
  m_exponent = 0;
}

bool DecimalArgOutBuilder::end_accept_decimal() {
  if (m_overflow) return false;
  // Zero drops its sign and scale, so -0.00 becomes plain 0.
  if (is_zero()) {
    m_words[3] = 0;
    return true;
  }
  if (m_exponent <= 0) {
    // Needs an exponent no lower than -28. For 1.23 it is -2, giving the flags 0x00020000.
    m_words[3] = (uint32_t(-m_exponent) << 16) | (uint32_t(m_sign & 1) << 31);
    return true;
  }
  move_exponent_to_mantissa();
  if (m_overflow) return false;
  m_words[3] = uint32_t(m_sign & 1) << 31;
  return true;
}

}  // namespace zorvik
