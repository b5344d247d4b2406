/*
 * Raises ten to a power, one exponent bit per loop pass.
 */
#include "core/convert/ten_pow.h"

namespace zorvik {

uint64_t TenPow::pow(uint32_t n) {
  uint64_t result = 1;
  uint64_t base = 10;
  while (n != 0) {
    if (n & 1) result *= base;
    n >>= 1;
    // For n = 19, base stops at 10^16.
    if (n != 0) base *= base;
  }
  return result;
}

}  // namespace zorvik
