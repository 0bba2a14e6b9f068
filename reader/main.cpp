// appread: shows, checks and exports the application files that appgen
// writes. It only reads them. Output goes to standard output in large
// pieces; errors and warnings go to standard error, after what came before
// them on standard output.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "reader/examine.h"
#include "reader/files.h"
#include "reader/options.h"
#include "reader/views.h"
#include "support/descriptors.h"

namespace {

// Runs the program: parses the options, walks the paths, and sends each file through reading,
// examining and showing. Output gathers the text for standard output and Status the exit code;
// both are shared by the functions below. ReadFolder feeds ReadOne, which fills the run's buffer,
// gets the findings and passes them to Show. Status only ever moves from sound to damage, so one
// bad file decides the result while the remaining files are still read.
constexpr int SoundStatus = 0;
constexpr int DamageStatus = 1;
constexpr int UsageStatus = 2;
constexpr std::size_t OutputPiece = 1 << 16;

std::string Output;
int Status = SoundStatus;

void Flush() {
    if (!WriteAll(STDOUT_FILENO, Output.data(), Output.size())) {
        std::fprintf(stderr, "appread: standard output: %s\n", std::strerror(errno));
        std::exit(DamageStatus);
    }
    Output.clear();
}

void FlushIfFull() {
    if (Output.size() >= OutputPiece) Flush();
}

// A line on standard error, after everything before it on standard output.
void Complain(const std::string& line) {
    Flush();
    std::fprintf(stderr, "appread: %s\n", line.c_str());
}

// Prints without Flush: main calls it before anything has been put in Output.
[[noreturn]] void EndWithUsageError(const std::string& reason) {
    std::fprintf(stderr, "appread: %s\n%s\n", reason.c_str(), ReaderUsageHint);
    std::exit(UsageStatus);
}

struct Run {
    ReaderOutput Output;
    bool FollowLinks;
    CsvCells Cells;
    TerminalGlyphs Glyphs;
    std::vector<std::uint8_t> Buffer;
    std::size_t Shown = 0;  // applications written to standard output
};

void Show(Run& run, const std::string& path, const FileContents& file, const std::vector<Finding>& findings) {
    if (run.Output == ReaderOutput::Check) {
        // A file without findings adds no line at all in this mode.
        for (const Finding& finding : findings) AppendFinding(Output, path, finding, run.Glyphs);
        return;
    }
    for (const Finding& finding : findings) {
        // Outside --check, notes are dropped and damage becomes a warning, whether or not the file
        // can be shown.
        if (!finding.Damage) continue;
        std::string line;
        AppendFinding(line, path, finding, run.Glyphs);
        // AppendFinding ends its line with a newline and Complain adds another, so the first is
        // taken off.
        line.pop_back();
        Complain("warning: " + line);
    }
    // Without a record JSON and CSV leave the file out, while the text view has a line saying so.
    if (!HoldsRecord(file) && run.Output != ReaderOutput::Text) return;
    switch (run.Output) {
    case ReaderOutput::Json: AppendJsonLine(Output, path, file); break;
    case ReaderOutput::Csv:
        // Tied to the first row, so a run that shows no application prints no header either.
        if (run.Shown == 0) AppendCsvHeader(Output);
        AppendCsvRow(Output, path, file, run.Cells);
        break;
    default:
        if (run.Shown > 0) Output += '\n';
        AppendTextView(Output, path, file, run.Glyphs);
        break;
    }
    ++run.Shown;
}

// followLinks: a file named on the command line is read through a link, as
// asked; a folder's entry only with --follow-links.
void ReadOne(Run& run, const std::string& path, bool followLinks) {
    FileContents file;
    std::string reason;
    if (!ReadApplicationFile(path, followLinks, run.Buffer, file, reason)) {
        Complain(NameForTerminal(path, run.Glyphs) + ": " + reason);
        Status = DamageStatus;
        return;
    }
    std::vector<Finding> findings = Examine(path, file);
    if (AnyDamage(findings)) Status = DamageStatus;
    Show(run, path, file, findings);
    FlushIfFull();
}

// A note on a folder's entry that is not read: in --check's lines or on
// standard error, since it is no application.
void Note(Run& run, const std::string& path, const std::string& what) {
    std::string line = NameForTerminal(path, run.Glyphs) + ": note: " + what;
    if (run.Output == ReaderOutput::Check)
        Output += line + '\n';
    else
        Complain(line);
}

// A temporary file of a write, left by an interrupted one or (young) of one
// under way.
void NoteTemporary(Run& run, const std::string& path, bool underWay) {
    std::string target = NameForTerminal(*LeftoverOf(BaseName(path)), run.Glyphs);
    Note(run, path, (underWay ? "a write of " + target + " under way" : "left by an interrupted write of " + target) +
                        ", not read");
}

void NoteLink(Run& run, const std::string& path) {
    std::string target = LinkTarget(path);
    Note(run, path,
         "a symbolic link" + (target.empty() ? "" : " to " + NameForTerminal(target, run.Glyphs)) +
             ", not read (--follow-links reads it)");
}

void ReadFolder(Run& run, const std::string& folder) {
    FolderListing listing;
    std::string reason;
    if (!ApplicationFilesIn(folder, run.FollowLinks, listing, reason)) {
        Complain(NameForTerminal(folder, run.Glyphs) + ": " + reason);
        Status = DamageStatus;
        return;
    }
    if (listing.Applications.empty() && listing.Links.empty())
        Complain(NameForTerminal(folder, run.Glyphs) + ": no application files (names starting with ORZA)");
    for (const std::string& path : listing.Applications) ReadOne(run, path, run.FollowLinks);
    for (const std::string& path : listing.Links) NoteLink(run, path);
    for (const std::string& path : listing.Leftovers) NoteTemporary(run, path, false);
    for (const std::string& path : listing.WritesUnderWay) NoteTemporary(run, path, true);
}

}  // namespace

int main(int argc, char* argv[]) {
    ReaderOptions options;
    std::string error;
    if (!ParseReaderOptions(argc, argv, options, error)) EndWithUsageError(error);
    if (options.ShowHelp) {
        std::fputs(ReaderUsageText().c_str(), stdout);
        return SoundStatus;
    }
    if (options.ShowVersion) {
        std::fputs(ReaderVersionText().c_str(), stdout);
        return SoundStatus;
    }
    Run run{options.Output, options.FollowLinks, options.CsvRaw ? CsvCells::Raw : CsvCells::Guarded,
            GlyphsForTerminal(), {}, 0};
    if (options.Paths.empty()) options.Paths.emplace_back(".");
    for (const std::string& path : options.Paths) {
        if (IsFolder(path))
            ReadFolder(run, path);
        else
            ReadOne(run, path, true);
    }
    Flush();
    return Status;
}
