// What the programs' command lines share: the walk through the options
// with the C library's getopt_long, and the one-line reason why it refused
// one, for the usage error.
#pragma once

#include <getopt.h>

#include <string>

// getopt_long keeps its place in globals: this starts it afresh, silent,
// with no error yet.
void StartOptions(std::string& error);

// The next option's letter from getopt_long (-1 after the last), and where
// in argv it was written, for RefusalReason.
int NextOption(int argc, char* const argv[], const char* shortOptions, const option* longOptions, int& written);

// Why getopt_long refused the option written at its argv[index], from the
// letter it returned (':' a missing argument, '?' the rest) and the optopt
// it left.
std::string RefusalReason(int letter, const char* written);
