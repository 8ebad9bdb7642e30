// Restores in reverse order, so a variable set twice ends as it was before the first set.
#include "environment_guard.hpp"

#include <cstdlib>

namespace qor::harness::testing_support {

namespace {
void apply(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}
}  // namespace

EnvironmentGuard::~EnvironmentGuard() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    apply(it->first, it->second);
  }
}

void EnvironmentGuard::set(const std::string& name, const std::optional<std::string>& value) {
  const char* previous = std::getenv(name.c_str());
  saved_.emplace_back(name,
                      previous == nullptr ? std::nullopt : std::optional<std::string>(previous));
  apply(name, value);
}

}  // namespace qor::harness::testing_support
