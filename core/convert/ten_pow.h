#pragma once

#include <cstdint>

namespace zorvik {

struct TenPow {
  // 10^n by square-and-multiply; exact for n up to 19.
  static uint64_t pow(uint32_t n);
};

}  // namespace zorvik
