// Frame stacks built by hand: count linked Frame records, installed as this thread's stack for
// the chain's lifetime. They are linked directly, not through pushFrame, so a chain may be as
// deep as the call-depth limit and beyond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "qor/runtime/frames.hpp"
#include "tests/support/gcc_bug_105651.hpp"

namespace qor::runtime::testing {

class FrameChain {
 public:
  // Frame i (0 = outermost) is named "f<i>", stands on line i + 1 of filename.
  explicit FrameChain(std::size_t count, const char* filename = "chain.cpp")
      : saved_(framePtr), frames_(count) {
    Frame* previous = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
      QOR_GCC_BUG_105651_BEGIN
      names_.push_back("f" + std::to_string(i));
      QOR_GCC_BUG_105651_END
      frames_[i] = Frame{previous, names_.back().c_str(), static_cast<std::int64_t>(i + 1),
                         filename, static_cast<std::int16_t>(i)};
      previous = &frames_[i];
    }
    framePtr = previous;
  }
  ~FrameChain() { framePtr = saved_; }
  FrameChain(const FrameChain&) = delete;
  FrameChain& operator=(const FrameChain&) = delete;

 private:
  Frame* saved_;
  std::vector<Frame> frames_;
  std::deque<std::string> names_;  // a deque keeps each name's address as it grows
};

}  // namespace qor::runtime::testing
