// The command line of appread. An option is one entry of LongOptions, its
// letter in ShortOptions, a case in ParseReaderOptions and a line of the
// usage text. The three outputs other than the text view exclude each other.
#include "reader/options.h"

#include <getopt.h>

#include <cstring>

#include "support/commandline.h"

#ifndef APPGEN_VERSION
#error "APPGEN_VERSION comes from the build: the project's version"
#endif

namespace {

// ":": a missing argument is ':'. Arguments may stand among the options.
constexpr char ShortOptions[] = ":hV";

// Numbering from 256 keeps these values clear of every single character, so none can be mistaken
// for 'h' or 'V', or for the ':' and '?' with which getopt_long reports an error.
enum : int { JsonOption = 256, CsvOption, CsvRawOption, CheckOption, FollowLinksOption };

// With a null flag pointer getopt_long returns the last member, so --help and -h arrive at the
// same case. The all-zero entry ends the table and has to stay last.
const option LongOptions[] = {
    {"json", no_argument, nullptr, JsonOption},
    {"csv", no_argument, nullptr, CsvOption},
    {"csv-raw", no_argument, nullptr, CsvRawOption},
    {"check", no_argument, nullptr, CheckOption},
    {"follow-links", no_argument, nullptr, FollowLinksOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The empty default stands for the text view, which no option selects; ChooseOutput never asks for
// it, since it names two outputs only when neither is Text.
const char* OptionName(ReaderOutput output) {
    switch (output) {
    case ReaderOutput::Json: return "--json";
    case ReaderOutput::Csv: return "--csv";
    case ReaderOutput::Check: return "--check";
    default: return "";
    }
}

// Text doubles as "nothing chosen yet", and repeating a choice is accepted. After --json,
// --csv-raw is refused with "options '--json' and '--csv' cannot be used together", because both
// CSV options count as one output.
bool ChooseOutput(ReaderOptions& options, ReaderOutput output, std::string& error) {
    if (options.Output != ReaderOutput::Text && options.Output != output) {
        error = std::string("options '") + OptionName(options.Output) + "' and '" + OptionName(output) +
                "' cannot be used together";
        return false;
    }
    options.Output = output;
    return true;
}

}  // namespace

// Parsing goes on after --help, so a later bad option still fails the whole line. On false,
// options may hold what was accepted before the refusal.
bool ParseReaderOptions(int argc, char* const argv[], ReaderOptions& options, std::string& error) {
    options = ReaderOptions{};
    StartOptions(error);
    for (int index = 0, letter; (letter = NextOption(argc, argv, ShortOptions, LongOptions, index)) != -1;) {
        switch (letter) {
        case 'h': options.ShowHelp = true; break;
        case 'V': options.ShowVersion = true; break;
        case JsonOption:
            if (!ChooseOutput(options, ReaderOutput::Json, error)) return false;
            break;
        case CsvOption:
            if (!ChooseOutput(options, ReaderOutput::Csv, error)) return false;
            break;
        case CsvRawOption:
            // The raw form selects CSV by itself. A --csv before or after it changes nothing, as
            // no case sets CsvRaw back to false.
            if (!ChooseOutput(options, ReaderOutput::Csv, error)) return false;
            options.CsvRaw = true;
            break;
        case CheckOption:
            if (!ChooseOutput(options, ReaderOutput::Check, error)) return false;
            break;
        case FollowLinksOption: options.FollowLinks = true; break;
        default: error = RefusalReason(letter, argv[index]); return false;
        }
    }
    // Once the options are used up, optind is the index of the first remaining argument. Paths
    // stays empty when there is none, and main then puts in ".".
    for (int i = optind; i < argc; ++i) options.Paths.emplace_back(argv[i]);
    return true;
}

// The exit statuses described here are main's constants, so the two must change together.
std::string ReaderUsageText() {
    return "Usage: appread [OPTION]... [FILE|FOLDER]...\n"
           "Show, check or export ORZA application files. A folder stands for its files\n"
           "whose names start with ORZA (in any case), in name order; no argument stands\n"
           "for the current folder. Application files are only read, never changed.\n"
           "\n"
           "      --json       one JSON object per application, one per line (UTF-8)\n"
           "      --csv        a header row and one row per application (RFC 4180, UTF-8);\n"
           "                   a cell that a spreadsheet would take as a formula (starting\n"
           "                   with = + - @, a tab or a carriage return) starts with '\n"
           "      --csv-raw    the same, every cell as typed\n"
           "      --check      one line per finding: damage, and notes of unused bytes\n"
           "      --follow-links\n"
           "                   read a folder's symbolic links as the files they point\n"
           "                   to (without it a link is named in a note, not read)\n"
           "  -h, --help       show this help and exit\n"
           "  -V, --version    show the version and exit\n"
           "\n"
           "Exit status: 0 when every file was read and is sound; 1 when a file is\n"
           "damaged or cannot be read; 2 for a wrong command line.\n"
           "See appread(1) for the findings and the keys of JSON and CSV.\n";
}

// APPGEN_VERSION must be a quoted string literal, because it is joined to its neighbours at
// compile time.
std::string ReaderVersionText() { return "appread (Application Generator) " APPGEN_VERSION "\n"; }
