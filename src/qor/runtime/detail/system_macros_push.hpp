// Sets aside, until system_macros_pop.hpp, the macros that system headers define (X11, curses and
// its term.h, Windows-like APIs) under names that qor's headers use; push and pop nest, so headers
// that include each other may each do it. No include guard: every header includes it anew. (A macro
// checked before #undef does not count as unused.)
#pragma push_macro("OK")
#ifdef OK
#undef OK
#endif
#pragma push_macro("ERR")
#ifdef ERR
#undef ERR
#endif
#pragma push_macro("Always")
#ifdef Always
#undef Always
#endif
#pragma push_macro("Never")
#ifdef Never
#undef Never
#endif
#pragma push_macro("None")
#ifdef None
#undef None
#endif
#pragma push_macro("Bool")
#ifdef Bool
#undef Bool
#endif
#pragma push_macro("Status")
#ifdef Status
#undef Status
#endif
#pragma push_macro("Success")
#ifdef Success
#undef Success
#endif
#pragma push_macro("Equal")
#ifdef Equal
#undef Equal
#endif
#pragma push_macro("Less")
#ifdef Less
#undef Less
#endif
#pragma push_macro("Greater")
#ifdef Greater
#undef Greater
#endif
#pragma push_macro("NotEqual")
#ifdef NotEqual
#undef NotEqual
#endif
#pragma push_macro("Comparison")
#ifdef Comparison
#undef Comparison
#endif
#pragma push_macro("Exception")
#ifdef Exception
#undef Exception
#endif
#pragma push_macro("FAILED")
#ifdef FAILED
#undef FAILED
#endif
#pragma push_macro("SKIPPED")
#ifdef SKIPPED
#undef SKIPPED
#endif
#pragma push_macro("lines")
#ifdef lines
#undef lines
#endif
