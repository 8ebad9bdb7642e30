// Replacing a file's whole content so that a reader sees the old file or the new one, never a
// part: the text goes to a new file beside the target, which is then renamed over it.
#pragma once

#include <string>
#include <string_view>

namespace qor::harness {

// Writes content to path through a temporary file in path's directory. Returns the system's
// error text when it cannot be done (the temporary file is removed then), else "".
std::string replaceFileAtomically(const std::string& path, std::string_view content);

}  // namespace qor::harness
