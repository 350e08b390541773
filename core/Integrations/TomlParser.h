// toml++, the TOML parser Codex's configuration is read with, for the sources that read it (and
// only those: it is large). Its parser states a few expectations about the text as assumptions
// the compiler may build on, and one of them does not hold for every text (a table header that
// starts with a character no key may start with), where the parser then reports the error
// itself: those expectations are neither assumed nor asserted here.
#pragma once

#include <toml++/impl/preprocessor.h>

#undef TOML_ASSERT_ASSUME
#define TOML_ASSERT_ASSUME(expr) static_assert(true)

#include <toml++/toml.h>
