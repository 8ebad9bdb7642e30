// QORTEST_SECTION: which sections a run may enter when one path of sections is wanted. The path is
// written as a failure shows it, its sections (and table rows) joined by " / ", a "/" of a name
// escaped where it would read as a separator (report/detail/section_path.hpp). A section runs
// when its own path leads to the wanted one or lies inside it, so that the wanted section runs
// with the sections around it and every section inside it; its siblings off the path never run,
// and the tracker never hears of them. A table's rows are steps of the path too: where the
// wanted path names rows of a table, only those run.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qor::harness {

// Whether the section `name`, met inside the entered `path`, stands on the wanted path.
bool onWantedSectionPath(std::span<const std::string> path, std::string_view name,
                         std::string_view wanted);

}  // namespace qor::harness
