// Sets or removes environment variables for one test and puts back what was there before, so
// tests of settings read from the environment neither see nor leave anything of each other.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qor::harness::testing_support {

class EnvironmentGuard {
 public:
  EnvironmentGuard() = default;
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
  ~EnvironmentGuard();

  // value nullopt removes the variable; any string (the empty one included) sets it.
  void set(const std::string& name, const std::optional<std::string>& value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace qor::harness::testing_support
