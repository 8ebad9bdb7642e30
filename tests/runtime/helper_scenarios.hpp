// What the whole-process tests and runtime_helper agree on: the helper's modes (its first
// argument) and the source lines its frames stand on. The helper checks each line number
// with a static_assert, so a change to its source cannot leave the tests expecting old lines.
#pragma once

#include <string_view>

namespace qor::runtime::helper {

inline constexpr std::string_view ModeQuit = "quit";               // quit(argument 2)
inline constexpr std::string_view ModeResult = "result";           // setProgramResult(argument 2)
inline constexpr std::string_view ModeEscape = "escape";           // ValueError "bogus" escapes
inline constexpr std::string_view ModeForeign = "foreign";         // std::runtime_error escapes
inline constexpr std::string_view ModeRecurse = "recurse";         // runs into the call-depth limit
inline constexpr std::string_view ModeSignal = "signal";           // raise(argument 2: SIGINT, ...)
inline constexpr std::string_view ModeNull = "null";               // writes through a null pointer
inline constexpr std::string_view ModeOverflow = "overflow";       // overflows the stack
inline constexpr std::string_view ModeBrokenPipe = "broken-pipe";  // checked write, no reader
inline constexpr std::string_view ModeOutOfMemory = "oom";         // allocates past RLIMIT_AS

// What ModeEscape writes to stdout before raising; exit must flush it.
inline constexpr std::string_view EscapeStdout = "written before the escape\n";

// The module frame's name, and the lines of the pending calls and raises.
inline constexpr char ModuleName[] = "runtime_helper";
inline constexpr int ModuleLine = 168;
inline constexpr int DispatchLine = 153;
inline constexpr int RaiseBogusLine = 28;
inline constexpr int DescendLine = 35;
inline constexpr int RaiseSignalLine = 57;
inline constexpr int DereferenceLine = 67;
inline constexpr int OverflowLine = 83;

}  // namespace qor::runtime::helper
