/*
 * Extracts decimal digits from a 96-bit integer by long division by ten on a scratch copy, lowest
 * digit first, then reverses them.
 */
#include "core/convert/decimal_arg_in_builder.h"

#include <algorithm>

namespace zorvik {

void DecimalArgInBuilder::assign() {
  uint32_t m[3] = {m_words[0], m_words[1], m_words[2]};
  m_count = 0;
  while (m[0] != 0 || m[1] != 0 || m[2] != 0) {
    uint64_t rem = 0;
    for (int i = 2; i >= 0; --i) {
      uint64_t cur = (rem << 32) | m[i];
      m[i] = uint32_t(cur / 10);
      rem = cur % 10;
    }
    m_digits[m_count++] = uint8_t(rem);
  }
  // The loop yields nothing for zero, which still needs one digit.
  if (m_count == 0) m_digits[m_count++] = 0;
  std::reverse(m_digits, m_digits + m_count);
  m_exponent = int32_t((m_words[3] >> 16) & 0xFF);
  m_sign = int32_t(m_words[3] >> 31);
}

}  // namespace zorvik
