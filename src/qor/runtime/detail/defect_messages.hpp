// The messages of the runtime's defects, each built in one allocation of its exact length.
// The raisers in defects.cpp use them; they are apart so their texts can be checked directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::runtime {

// "index out of bounds, the container is empty" when high < 0, else "index I not in 0 .. H".
std::string indexErrorMessage(std::int64_t index, std::int64_t high);
// "index out of bounds: F..L notin 0..N-1".
std::string viewErrorMessage(std::int64_t first, std::int64_t last, std::int64_t length);
// "value out of range: V notin LOW .. HIGH".
std::string rangeErrorMessage(std::int64_t value, std::int64_t low, std::int64_t high);
// The complete text of a failed assertion: file, location, " `condition` ", explanation.
std::string assertionMessage(std::string_view file, std::string_view location,
                             std::string_view condition, std::string_view explanation);

}  // namespace qor::runtime
