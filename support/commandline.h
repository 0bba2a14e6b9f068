// What the programs' command lines share: the one-line reason why the C
// library's getopt_long refused an option, for the usage error.
#pragma once

#include <string>

// Why getopt_long refused the option written at its argv[index], from the
// letter it returned (':' a missing argument, '?' the rest) and the optopt
// it left.
std::string RefusalReason(int letter, const char* written);
