// The reasons of getopt_long's refusals, as the user wrote the option.
#include "support/commandline.h"

#include <getopt.h>

#include <cstring>

namespace {

// The option as the user wrote it: a long one up to its "=", a short one
// its letter, which getopt_long leaves in optopt.
std::string OffendingOption(const char* written) {
    std::string text = written;
    if (text.rfind("--", 0) == 0) return text.substr(0, text.find('='));
    return std::string("-") + static_cast<char>(optopt);
}

}  // namespace

void StartOptions(std::string& error) {
    optind = 0;  // 0, not 1: getopt_long also forgets a half-read cluster of letters
    opterr = 0;  // it prints nothing of its own
    error.clear();
}

int NextOption(int argc, char* const argv[], const char* shortOptions, const option* longOptions, int& written) {
    written = optind == 0 ? 1 : optind;
    return getopt_long(argc, argv, shortOptions, longOptions, nullptr);
}

std::string RefusalReason(int letter, const char* written) {
    std::string option = "option '" + OffendingOption(written) + "'";
    if (letter == ':') return option + " needs an argument";
    // A known long option given "=value" though it takes none.
    if (optopt != 0 && std::strchr(written, '=')) return option + " takes no argument";
    return "unknown " + option;
}
