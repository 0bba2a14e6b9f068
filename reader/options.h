// The command line of appread: the options as a plain record, parsed with
// the C library's getopt_long without printing or exiting, so that main
// decides what to print and how to end, and a test can parse any line.
#pragma once

#include <string>
#include <vector>

enum class ReaderOutput { Text, Json, Csv, Check };

struct ReaderOptions {
    bool ShowHelp = false;
    bool ShowVersion = false;
    ReaderOutput Output = ReaderOutput::Text;
    bool CsvRaw = false;  // --csv-raw: CSV cells as typed, formulas too
    bool FollowLinks = false;  // --follow-links: a folder's symbolic links read as files
    std::vector<std::string> Paths;  // files and folders; none: the current folder
};

// The options of argv[1..argc-1], or on a usage error its one-line reason
// (without the program's name) in error and false.
bool ParseReaderOptions(int argc, char* const argv[], ReaderOptions& options, std::string& error);

// The usage text of --help, its last line ending in a newline.
std::string ReaderUsageText();
// The line of --version: the program's name and version.
std::string ReaderVersionText();
// The hint that follows a usage error.
constexpr char ReaderUsageHint[] = "Try 'appread --help' for more information.";
