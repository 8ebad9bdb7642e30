// The consumer's own library.
#include "greeting.hpp"

std::string greeting() { return "hello"; }
int greetingLength() { return static_cast<int>(greeting().size()); }
