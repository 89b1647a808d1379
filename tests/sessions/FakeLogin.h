#pragma once
// The fake login program of the launch tests and the password it expects.

#include <string>

namespace testing_support {

// The password the fake login program expects: a quote, a backslash, a blank
// and a dollar, so that any escaping mistake shows.
inline const std::string kFakeLoginPassword = "p\"a\\ss w$rd";

// The fake login program reads a login name, then a password with echo off,
// and says whether both were what it expected ("joe" and kFakeLoginPassword).
// (It begins on a fresh line: the command may be typed before the shell has
// shown its prompt, which then stands in front of the program's output.)
inline constexpr const char* kFakeLogin =
    "printf '\\nlogin: '\n"
    "IFS= read -r name\n"
    "stty -echo\n"
    "printf 'Password: '\n"
    "IFS= read -r pass\n"
    "stty echo\n"
    "printf '\\n'\n"
    "if [ \"$name\" = 'joe' ]; then echo NAME-OK; else echo NAME-BAD; fi\n"
    "if [ \"$pass\" = 'p\"a\\ss w$rd' ]; then echo PASSWORD-OK; else echo PASSWORD-BAD; fi\n";

}  // namespace testing_support
