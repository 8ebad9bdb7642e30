// The defect messages. Each is one joinExact call, so each message costs a single allocation
// of exactly its final length.
#include "qor/runtime/detail/defect_messages.hpp"

#include "qor/runtime/detail/exact_text.hpp"

namespace qor::runtime {

using namespace std::string_view_literals;

std::string indexErrorMessage(std::int64_t index, std::int64_t high) {
  if (high < 0) {
    return joinExact("index out of bounds, the container is empty"sv);
  }
  return joinExact("index "sv, index, " not in 0 .. "sv, high);
}

std::string viewErrorMessage(std::int64_t first, std::int64_t last, std::int64_t length) {
  // length is a container's length (never negative), so length - 1 cannot overflow.
  return joinExact("index out of bounds: "sv, first, ".."sv, last, " notin 0.."sv, length - 1);
}

std::string rangeErrorMessage(std::int64_t value, std::int64_t low, std::int64_t high) {
  return joinExact("value out of range: "sv, value, " notin "sv, low, " .. "sv, high);
}

std::string assertionMessage(std::string_view file, std::string_view location,
                             std::string_view condition, std::string_view explanation) {
  return joinExact(file, location, " `"sv, condition, "` "sv, explanation);
}

}  // namespace qor::runtime
