// .NET System.Decimal (lo, mid, hi, flags) -> decimal digits, exponent and sign.
#pragma once

#include <cstdint>

namespace zorvik {

class DecimalArgInBuilder {
 public:
  explicit DecimalArgInBuilder(const uint32_t* words) : m_words(words) { assign(); }

  void assign();
  const uint8_t* mantissa_cbegin() const { return m_digits; }
  int32_t mantissa_length() const { return m_count; }
  int32_t exponent() const { return m_exponent; }  // the scale: decimal places
  int32_t sign() const { return m_sign; }

 private:
  const uint32_t* m_words;
  uint8_t m_digits[32];  // digit values, most significant first
  int32_t m_count = 0;
  int32_t m_exponent = 0;
  int32_t m_sign = 0;
};

}  // namespace zorvik
