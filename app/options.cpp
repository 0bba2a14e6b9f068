// The command line of appgen. An option is one entry of LongOptions, its
// letter in ShortOptions, a case in ParseOptions and a line of UsageText.
#include "app/options.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "support/commandline.h"

#ifndef APPGEN_VERSION
#error "APPGEN_VERSION comes from the build: the project's version"
#endif

namespace {

// "+": options end at the first argument that is not one, which is an
// error since the program takes none; ":": a missing argument is ':'.
constexpr char ShortOptions[] = "+:hVC:";

// Long options without a letter of their own.
constexpr int CharsetOption = 256, ColoursOption = 257, AdapterOption = 258, NoReplaceOption = 259,
              IdleTimeoutOption = 260, PlainOption = 261;
// These codes share the switch in ParseOptions with the option letters and the codes 256 to 261,
// so each must differ from all of those. Starting above 255 keeps them clear of any character.
constexpr int DoorOption = 300, NoTelnetOption = 301;

// Each flag member is null, which makes getopt_long return the fourth member as the option's code.
// The entry of zeros marks the end of the table and must stay last. The door option's argument is
// optional, so it counts only when joined by "=": in "--door FILE" the word FILE is left over as a
// plain argument, and ParseOptions refuses it.
const option LongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"directory", required_argument, nullptr, 'C'},
    {"charset", required_argument, nullptr, CharsetOption},
    {"colors", required_argument, nullptr, ColoursOption},
    {"adapter", required_argument, nullptr, AdapterOption},
    {"no-replace", no_argument, nullptr, NoReplaceOption},
    {"idle-timeout", required_argument, nullptr, IdleTimeoutOption},
    {"plain", no_argument, nullptr, PlainOption},
    {"door", optional_argument, nullptr, DoorOption},
    {"no-telnet", no_argument, nullptr, NoTelnetOption},
    {nullptr, 0, nullptr, 0},
};

// The words of --charset and --colors.
struct CharsetName {
    const char* Name;
    Charset Characters;
};
// A word added here must also go into the message of ReadCharset and into UsageText, which spell
// the list out by hand.
constexpr CharsetName CharsetNames[] = {{"utf8", Charset::Utf8}, {"cp437", Charset::Cp437}, {"ascii", Charset::Ascii}};

// The value must match a word whole and in lower case: "UTF8" is refused. On a refusal the
// overrides stay as they were and only error is set.
bool ReadCharset(const std::string& value, TerminalOverrides& overrides, std::string& error) {
    for (const CharsetName& name : CharsetNames) {
        if (value != name.Name) continue;
        overrides.Characters = name.Characters;
        return true;
    }
    error = "option '--charset' takes utf8, cp437 or ascii, not '" + value + "'";
    return false;
}

bool ReadColours(const std::string& value, TerminalOverrides& overrides, std::string& error) {
    if (value == "16" || value == "24") {
        // Stores false for 16 rather than leaving the member alone, so in "--colors=24
        // --colors=16" the later option wins.
        overrides.TrueColour = value == "24";
        return true;
    }
    error = "option '--colors' takes 16 or 24, not '" + value + "'";
    return false;
}

// The words of --adapter: the machine the stand-in PC is started as. The
// monochrome adapter starts in its own mode 7; the 43- and 50-line words
// start an EGA or VGA already set to that many lines.
struct AdapterName {
    const char* Name;
    PcConfig Machine;
};
constexpr AdapterName AdapterNames[] = {
    {"vga", PcConfig{AdapterKind::Vga, ColourTextMode, 25, true}},   {"ega", PcConfig{AdapterKind::Ega, ColourTextMode, 25, true}},
    {"cga", PcConfig{AdapterKind::Cga, ColourTextMode, 25, true}},   {"mono", PcConfig{AdapterKind::Monochrome, MonochromeTextMode, 25, true}},
    {"ega43", PcConfig{AdapterKind::Ega, ColourTextMode, 43, true}}, {"vga50", PcConfig{AdapterKind::Vga, ColourTextMode, 50, true}},
};

bool ReadAdapter(const std::string& value, PcConfig& machine, std::string& error) {
    for (const AdapterName& name : AdapterNames) {
        if (value != name.Name) continue;
        // Replaces the whole configuration, so when --adapter is given twice nothing of the first
        // choice remains: "ega43" followed by "vga" starts with 25 lines.
        machine = name.Machine;
        return true;
    }
    error = "option '--adapter' takes vga, ega, cga, mono, ega43 or vga50, not '" + value + "'";
    return false;
}

// A whole number of seconds, written in decimal digits only: 0 is no limit.
bool ReadIdleTimeout(const std::string& value, unsigned& seconds, std::string& error) {
    // The digits are checked first because strtoul by itself accepts leading blanks and a sign,
    // and would turn "-1" into a huge number. An empty value fails here too, so it is not mistaken
    // for 0.
    bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    // strtoul sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    unsigned long number = digits ? std::strtoul(value.c_str(), nullptr, 10) : 0;
    // Two upper limits are needed. ERANGE catches what does not fit an unsigned long; the
    // comparison catches what fits there but not in an unsigned. With a 64-bit long and a 32-bit
    // unsigned, 4294967295 is taken and 4294967296 is refused.
    if (!digits || errno == ERANGE || number > UINT_MAX) {
        error = "option '--idle-timeout' takes a whole number of seconds, not '" + value + "'";
        return false;
    }
    seconds = static_cast<unsigned>(number);
    return true;
}

}  // namespace

// Reads the line from left to right and stops at the first bad option; the rules that concern
// several options are checked after the loop. On false, options may be partly filled and only
// error is of use. --help and --version merely set a flag, so in "--help --colors=8" the bad
// colour count is still what gets reported.
bool ParseOptions(int argc, char* const argv[], ProgramOptions& options, std::string& error) {
    options = ProgramOptions{};
    StartOptions(error);
    for (int index = 0, letter; (letter = NextOption(argc, argv, ShortOptions, LongOptions, index)) != -1;) {
        switch (letter) {
        case 'h': options.ShowHelp = true; break;
        case 'V': options.ShowVersion = true; break;
        // Copied into a string of its own, unchecked here: main asks FolderProblem about it later,
        // once --help and --version are out of the way.
        case 'C': options.Directory = optarg; break;
        case CharsetOption:
            if (!ReadCharset(optarg, options.Terminal, error)) return false;
            break;
        case ColoursOption:
            if (!ReadColours(optarg, options.Terminal, error)) return false;
            break;
        case AdapterOption:
            if (!ReadAdapter(optarg, options.Machine, error)) return false;
            break;
        case NoReplaceOption: options.NoReplace = true; break;
        case IdleTimeoutOption:
            if (!ReadIdleTimeout(optarg, options.IdleTimeout, error)) return false;
            break;
        case PlainOption: options.Plain = true; break;
        case DoorOption:
            options.Door.On = true;
            // optarg is null for a bare --door, and the path then keeps the value it had.
            if (optarg) options.Door.DropFilePath = optarg;
            break;
        case NoTelnetOption: options.Door.Telnet = false; break;
        default: error = RefusalReason(letter, argv[index]); return false;
        }
    }
    // Checked after the loop so that the two options may come in either order. The test relies on
    // Telnet being true by default, as otherwise each run without --door would be refused.
    if (!options.Door.Telnet && !options.Door.On) {
        error = "option '--no-telnet' is for a door: give --door too";
        return false;
    }
    if (options.Door.On && options.Plain) {
        error = "options '--door' and '--plain' do not go together";
        return false;
    }
    // optind is the first argument that was not taken as an option. Since parsing stops there,
    // "appgen foo --help" reports foo and --help is never seen.
    if (optind < argc) {
        error = std::string("unexpected argument '") + argv[optind] + "'";
        return false;
    }
    return true;
}

std::string UsageText() {
    return "Usage: appgen [OPTION]...\n"
           "Fill in an application to join ORZA on a full-screen form; the application\n"
           "is written to a file named after the position and your handle's acronym.\n"
           "\n"
           "  -C, --directory=DIR  write the application file into DIR, not the current folder\n"
           "      --charset=SET    send and read the terminal's characters in SET: utf8,\n"
           "                       cp437 or ascii (lines in DEC graphics), not as the\n"
           "                       locale and TERM say\n"
           "      --colors=N       16: the terminal's own palette; 24: the PC's exact\n"
           "                       colours in 24-bit, not as COLORTERM and TERM say\n"
           "      --adapter=KIND   start the PC with a vga (the default), ega, cga (with\n"
           "                       its snow guard) or mono display adapter, or with an\n"
           "                       ega43 or vga50 already set to 43 or 50 lines\n"
           "      --no-replace     never replace an application file: when the name is\n"
           "                       taken, say so and ask for the acronym again\n"
           "      --idle-timeout=SECONDS\n"
           "                       end, as after the closing screen, when no key has\n"
           "                       come for SECONDS (0: never, the default)\n"
           "      --plain          ask line by line on standard input and output, for\n"
           "                       screen readers and scripts; no terminal needed\n"
           "      --door[=DROPFILE]\n"
           "                       run as a bulletin board's door on standard input and\n"
           "                       output, or on the socket DROPFILE (DOOR32.SYS or\n"
           "                       DOOR.SYS) names, its caller's names filled in\n"
           "      --no-telnet      with --door: the board did the telnet part itself\n"
           "  -h, --help           show this help and exit\n"
           "  -V, --version        show the version and exit\n"
           "\n"
           "Exit status: 0 after the closing screen, the idle timeout or a form error\n"
           "report; 1 when there is no terminal or it cannot be used or it goes away;\n"
           "2 for a wrong command line or a -C folder that cannot be used.\n"
           "See appgen(1) for the keys.\n";
}

// The version is joined to its neighbours as adjacent string literals, so the build must define
// APPGEN_VERSION with its quotes.
std::string VersionText() { return "appgen (Application Generator) " APPGEN_VERSION "\n"; }

// Each failing step returns the system's own wording, which main puts after the folder's name.
// stat follows symbolic links, so a link to a folder is accepted.
std::string FolderProblem(const std::string& folder) {
    struct stat status;
    if (stat(folder.c_str(), &status) != 0) return std::strerror(errno);
    // stat has succeeded here, so errno says nothing about this case and the reason is named
    // directly.
    if (!S_ISDIR(status.st_mode)) return std::strerror(ENOTDIR);
    // Making a file in a folder takes both write and search permission, so write permission alone
    // is not enough.
    if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}
