// The exact Dragonbox digit generation (J. Jeon, 2024), the side path of toDecimal64: the
// shorter interval below a power of two, and every regular-interval value that the
// one-multiplication path cannot decide from its 64-bit fraction (ties and near-ties).
#pragma once

#include <cstdint>

#include "qor/text/dragonbox.hpp"

namespace qor::text::dragonbox_detail {

// Algorithms 5.2 and 5.4 (normal interval case) for w = fc * 2^e, 0 < fc < 2^53: the interval
// end points (fc -+ 1/2) 2^e count exactly when fc is even.
Decimal64 exactNormalInterval(std::uint64_t fc, int e);

// Algorithm 5.6 (shorter interval case) for w = 2^52 * 2^e, e > MinExponent: the lower end
// point is (2^52 - 1/4) 2^e, the upper (2^52 + 1/2) 2^e, both counting.
Decimal64 exactShorterInterval(int e);

}  // namespace qor::text::dragonbox_detail
