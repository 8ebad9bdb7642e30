// The consumer's own library: a greeting and its length.
#pragma once

#include <string>

std::string greeting();
int greetingLength();
