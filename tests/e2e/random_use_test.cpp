// Random use of the whole program through its terminal: thousands of keys,
// pastes, stray bytes and mouse reports, weighted so that the user goes into
// the forms, through the acronym question and back, and quits now and then
// to start again. Whatever was sent, the program never dies, ends only
// through its closing screen with exit code 0 and the terminal given back,
// still answers the known keys at the end, and every file it wrote is a
// whole, sound application file. Under the sanitizer build no report may
// appear in what it wrote.
//
// Each run is seeded; a failure names the seed. APPGEN_RANDOM_SEED=<seed>
// replays it (as closely as the timing of a terminal allows).
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/app_run_support.h"

namespace {

using namespace e2e;
using namespace app_run;
using Clock = std::chrono::steady_clock;

constexpr int Runs = 4;  // run side by side by the test runner, each with its own seed
constexpr int KeysPerRun = 1000;
// A refused key's tone and a click each hold a form for a moment: a run
// takes about a minute.
constexpr auto TimePerRun = std::chrono::seconds(150);
constexpr Milliseconds Settled{60};
constexpr Milliseconds LookInterval{5};
constexpr int IdleLooksNeeded = 2;  // bytes just written may not have woken the program yet
// Far longer than the longest answer: a paste of refused characters, each
// with its tone.
constexpr auto SettleLimit = std::chrono::seconds(10);
constexpr int MaxBurst = 8;
constexpr int MaxPaste = 16;
constexpr std::size_t TrailLength = 24;

// Where the program is, as its screen shows it.
enum class Place { Title, Menu, Requirements, Form, EraseQuestion, Acronym, WriteFailure, Closing, Ended, Unknown };

const char* NameOf(Place place) {
    switch (place) {
    case Place::Title: return "title";
    case Place::Menu: return "menu";
    case Place::Requirements: return "requirements";
    case Place::Form: return "form";
    case Place::EraseQuestion: return "erase-all question";
    case Place::Acronym: return "acronym question";
    case Place::WriteFailure: return "write failure";
    case Place::Closing: return "closing";
    case Place::Ended: return "ended";
    case Place::Unknown: return "unknown";
    }
    return "?";
}

Place WhereIs(TerminalSession& s) {
    if (!s.Running()) return Place::Ended;
    auto rowOneStartsWith = [&](std::string_view text) {
        return s.TextAt(1, 1, static_cast<int>(text.size())) == text;
    };
    if (rowOneStartsWith(app_run::AcronymQuestion)) return Place::Acronym;
    if (rowOneStartsWith(WriteFailureStart)) return Place::WriteFailure;
    if (rowOneStartsWith(MenuPrompt)) return Place::Menu;
    if (!s.RowText(1).empty()) return Place::Unknown;
    if (s.RowText(EraseRow).find(EraseQuestion) != std::string::npos) return Place::EraseQuestion;
    if (s.TextAt(FirstLabelColumn, FirstLabelRow, 7) == FirstLabel) return Place::Form;
    if (s.TextAt(ClosingColumn, ClosingRow, 30) == ClosingText) return Place::Closing;
    if (s.TextAt(TitleColumn, TitleRow, 27) == TitleText) return Place::Title;
    if (s.ScreenText().find_first_not_of(" \n") != std::string::npos) return Place::Requirements;
    return Place::Unknown;
}

// The program blocked on its terminal with no time limit: it has read all
// that was sent and waits for more (not in a pause, nor in the wait that
// tells a lone Esc from an Alt prefix). Read from the kernel's view of the
// process: poll with a timeout of -1, or ppoll with none.
bool WaitsForInput(pid_t pid) {
    constexpr unsigned long long IntMinusOne = 0xffffffffULL, NoTimespec = 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fds, count, timeout;
    if (!(in >> number >> fds >> count >> timeout)) return false;
    unsigned long long limit = std::stoull(timeout, nullptr, 16);
#ifdef SYS_poll
    if (number == SYS_poll) return (limit & 0xffffffffULL) == IntMinusOne;
#endif
    return number == SYS_ppoll && limit == NoTimespec;
}

// Whether this kernel shows what a process waits in.
bool WaitsCanBeSeen() {
    std::ifstream in("/proc/self/syscall");
    long number = -1;
    return static_cast<bool>(in >> number);
}

// Escapes every byte outside printable ASCII, for the trail of what was sent.
std::string Visible(const std::string& bytes) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1b)
            out += "\\e";
        else if (c < 32 || c >= 127)
            out += std::string("\\x") + Hex[c >> 4] + Hex[c & 15];
        else
            out += static_cast<char>(c);
    }
    return out;
}

// The random user: what it sends in each place, by weight.
class RandomUser {
public:
    explicit RandomUser(std::uint64_t seed) : random_(seed) {}

    // A few keys for the place; a key that leaves the place ends the burst.
    std::vector<std::string> Burst(Place place) {
        switch (place) {
        case Place::Menu: return {MenuKey()};
        case Place::Form: return FormBurst();
        case Place::EraseQuestion: return {EraseAnswer()};
        case Place::Acronym: return AcronymBurst();
        default: return {AnyKey()};
        }
    }

private:
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
    template <typename T>
    const T& OneOf(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
    }
    // The index of a weight, chosen in proportion to it.
    std::size_t Weighted(const std::vector<double>& weights) {
        return std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(random_);
    }

    char Printable() { return static_cast<char>(32 + Below(95)); }
    std::string Digit() { return std::string(1, static_cast<char>('0' + Below(10))); }
    int Column() { return 1 + Below(80); }
    int Row() { return 1 + Below(25); }

    std::string MenuKey() {
        static const std::string Choices = "apcdvAPCDV";
        switch (Weighted({14, 2.5, 4})) {  // a position, quit, anything else
        case 0: return std::string(1, Choices[static_cast<std::size_t>(Below(10))]);
        case 1: return Chance(0.5) ? "q" : "Q";
        default: return AnyKey();
        }
    }

    // A key press of the driver's own screens, or something that is none.
    std::string AnyKey() {
        // a character, an extended key, Enter, Esc, the mouse, a paste
        switch (Weighted({6, 4, 1, 1, 1.5, 0.5})) {
        case 0: return std::string(1, Printable());
        case 1: return ExtendedKey();
        case 2: return std::string(keys::Enter);
        case 3: return std::string(keys::Esc);
        case 4: return Mouse(false);
        default: return keys::Paste(Digit() + Digit() + ".");
        }
    }

    // The xterm's keys, and some of other terminals: Ctrl-Right and
    // Ctrl-Left, Home and End of the vt220, Up in application mode, the
    // Linux console's F2.
    std::string ExtendedKey() {
        static const std::vector<std::string_view> Keys = {
            keys::Up,     keys::Down,     keys::Left,  keys::Right, keys::Home, keys::End, keys::Insert, keys::Delete,
            keys::PageUp, keys::PageDown, "\x1b[1;5C", "\x1b[1;5D", "\x1b[1~",  "\x1b[4~", "\x1bOA",     "\x1b[[B"};
        if (Chance(0.3)) {
            int f = 1 + Below(12);
            return keys::F(f == 10 ? 1 : f);  // F10 is not just any key in a form
        }
        return std::string(OneOf(Keys));
    }

    // Mouse reports: movements, clicks, drags, the wheel, now and then the
    // legacy form. A button pressed is always let go again, as a hand does:
    // while one is held, a form reads the button again and again and no
    // key at all. The right button leaves a form, so it comes only when
    // allowed.
    std::string Mouse(bool rightButton) {
        int column = Column(), row = Row();
        // a move, a click, a drag, the middle button, the wheel, legacy, the right button
        switch (Weighted({8, 4, 1, 1, 1, 1, rightButton ? 0.6 : 0.0})) {
        case 0: return keys::MouseMove(column, row);
        case 1: return keys::MousePress(0, column, row) + keys::MouseRelease(0, column, row);
        case 2: {
            int toColumn = Column(), toRow = Row();
            return keys::MousePress(0, column, row) + keys::MouseDrag(0, toColumn, toRow) +
                   keys::MouseRelease(0, toColumn, toRow);
        }
        case 3: return keys::MousePress(1, column, row) + keys::MouseRelease(1, column, row);
        case 4:
            return keys::MouseReport(64 + Below(2), column, row, 'M');  // the wheel
        case 5: return LegacyMouse(Below(3), column, row) + LegacyMouse(LegacyRelease, column, row);
        default: return keys::MousePress(2, column, row) + keys::MouseRelease(2, column, row);
        }
    }

    static std::string LegacyMouse(int button, int column, int row) {
        return "\x1b[M" + std::string(1, static_cast<char>(32 + button)) + static_cast<char>(32 + column) +
               static_cast<char>(32 + row);
    }

    std::string PasteText() {
        static const std::vector<std::string> Extras = {"\u00e9",     "\u2591", "\u00df", "\u20ac",
                                                        "\U0001F600", "\t",     "\r"};
        std::string text;
        for (int n = Below(MaxPaste); n > 0; --n) text += Chance(0.9) ? std::string(1, Printable()) : OneOf(Extras);
        return keys::Paste(text);
    }

    // Bytes a terminal would never send in this order: cut escape
    // sequences, broken UTF-8, control bytes. Not a paste's start without
    // its end: until the end comes, everything is pasted text.
    std::string StrayBytes() {
        static const std::vector<std::string> Starts = {"\x1b[", "\x1bO", "\x1b[<", "\x1b[2", "\xc3", "\xe2\x96"};
        std::string bytes = Chance(0.5) ? OneOf(Starts) : "";
        for (int n = 1 + Below(5); n > 0; --n) bytes += static_cast<char>(Below(256));
        return bytes;
    }

    std::vector<std::string> FormBurst() {
        std::vector<std::string> burst;
        for (int n = 1 + Below(MaxBurst); n > 0; --n) {
            bool leaves = false;
            burst.push_back(FormKey(leaves));
            if (leaves) break;
        }
        return burst;
    }

    // leaves: the key ends the form (F10, Esc, the right button).
    std::string FormKey(bool& leaves) {
        // a character, a digit, a move, an edit, Alt-D, Alt-E, another key,
        // the mouse, a paste, a character beyond ASCII, stray bytes, F10, Esc
        switch (Weighted({30, 12, 14, 12, 1.5, 1, 4, 6, 2, 2, 1, 1.2, 0.8})) {
        case 0: return std::string(1, Printable());
        case 1: return Digit();
        case 2: {
            static const std::vector<std::string_view> Moves = {keys::Tab,  keys::ShiftTab, keys::Enter, keys::Up,
                                                                keys::Down, "\x1b[1;5C",    "\x1b[1;5D", "\x1b[23;5~"};
            return std::string(OneOf(Moves));
        }
        case 3: {
            static const std::vector<std::string_view> Edits = {keys::Left,   keys::Right,  keys::Home,      keys::End,
                                                                keys::Insert, keys::Delete, keys::Backspace, "\x08"};
            return std::string(OneOf(Edits));
        }
        case 4: return keys::Alt('d');
        case 5: return Chance(0.5) ? keys::Alt('e') : keys::Alt('E');
        case 6: {
            if (Chance(0.5)) return ExtendedKey();
            return Chance(0.5) ? keys::Ctrl(static_cast<char>('a' + Below(26)))
                               : keys::Alt(static_cast<char>('a' + Below(26)));
        }
        case 7: {
            std::string report = Mouse(true);
            leaves = report.rfind(RightButtonPress, 0) == 0;
            return report;
        }
        case 8: return PasteText();
        case 9: {
            static const std::vector<std::string> Wide = {"\u00e9", "\u00fc",     "\u2591",
                                                          "\u20ac", "\U0001F600", "\u00df"};
            return OneOf(Wide);
        }
        case 10: return StrayBytes();
        case 11: leaves = true; return keys::F(10);
        default: leaves = true; return std::string(keys::Esc);
        }
    }

    std::string EraseAnswer() {
        switch (Weighted({3, 3, 2, 1})) {  // yes, no, another key, the mouse
        case 0: return Chance(0.5) ? "y" : "Y";
        case 1: return Chance(0.5) ? "n" : "N";
        case 2: return AnyKey();
        default: return Mouse(true);
        }
    }

    // A few characters of a small alphabet, so that names come again and
    // files are written over; Enter now and then.
    std::vector<std::string> AcronymBurst() {
        static const std::vector<std::string> Characters = {"A", "B", "C", "x", "y",      "z",     "1",
                                                            " ", ".", "/", "-", "\u00e9", "\u2591"};
        std::vector<std::string> burst;
        for (int n = Below(4); n > 0; --n) {
            // a character, Backspace, Esc, an extended key, the mouse, a paste
            switch (Weighted({20, 3, 1, 2, 1, 1})) {
            case 0: burst.push_back(OneOf(Characters)); break;
            case 1: burst.push_back(std::string(keys::Backspace)); break;
            case 2: burst.push_back(std::string(keys::Esc)); break;
            case 3: burst.push_back(ExtendedKey()); break;
            case 4: burst.push_back(Mouse(true)); break;
            default: burst.push_back(keys::Paste(OneOf(Characters) + OneOf(Characters))); break;
            }
        }
        if (burst.empty() || Chance(0.35)) burst.push_back(std::string(keys::Enter));
        return burst;
    }

    static constexpr std::string_view RightButtonPress = "\x1b[<2;";
    static constexpr int LegacyRelease = 3;
    std::mt19937_64 random_;
};

std::uint64_t BaseSeed() {
    static const std::uint64_t seed = []() -> std::uint64_t {
        if (const char* given = std::getenv("APPGEN_RANDOM_SEED")) return std::strtoull(given, nullptr, 10);
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }();
    return seed;
}

class RandomUse : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!WaitsCanBeSeen()) GTEST_SKIP() << "the kernel does not show what a process waits in";
        base_ = BaseSeed();
        user_ = std::make_unique<RandomUser>(base_ + static_cast<std::uint64_t>(GetParam()));
        run_ = std::make_unique<AppRun>(ProgramIn(folder_.Path()));
    }

    TerminalSession& S() { return run_->S(); }

    // The seed, the last bursts sent and the screen: what a failure needs.
    std::string Context() {
        std::string text = "seed: APPGEN_RANDOM_SEED=" + std::to_string(base_) + " run " + std::to_string(GetParam()) +
                           "\nlast bursts, oldest first:\n";
        for (const std::string& line : trail_) text += "  " + line + "\n";
        return text + S().Dump();
    }

    // Waits until the program has taken in all that was sent and waits for
    // more, and its screen has come, then says where it is. A form answers
    // slowly at times (the tone of a refused key, the pause after a click),
    // so a still screen alone says little.
    Place Settle() {
        auto giveUp = Clock::now() + SettleLimit;
        int idleLooks = 0;
        while (idleLooks < IdleLooksNeeded && S().Running()) {
            if (Clock::now() > giveUp) {
                ADD_FAILURE() << "the program has not come back to waiting for input: stuck or spinning\n" << Context();
                break;
            }
            S().WaitUntil([] { return false; }, LookInterval);
            idleLooks = WaitsForInput(S().Pid()) ? idleLooks + 1 : 0;
        }
        S().WaitForQuiet(LookInterval);
        for (;;) {
            Place place = WhereIs(S());
            if (place != Place::Unknown || Clock::now() > giveUp) return place;
            S().WaitForQuiet(Settled);
        }
    }

    // No sanitizer report in what the program wrote since the last look.
    void ExpectNoNewReport() {
        const std::string& output = S().Output();
        std::size_t from = checkedOutput_ > ReportOverlap ? checkedOutput_ - ReportOverlap : 0;
        ASSERT_EQ(SanitizerReport(std::string_view(output).substr(from)), "") << Context();
        checkedOutput_ = output.size();
    }

    // An end is only ever the closing screen's: exit code 0, the screen left
    // on the display, the terminal given back, and sound files.
    void ExpectCleanEnd() {
        std::optional<ExitStatus> status = S().Exit();
        ASSERT_TRUE(status.has_value());
        ASSERT_EQ(*status, ExitedWith(0)) << Describe(*status) << "\n" << Context();
        EXPECT_TRUE(S().ScreenContains(ClosingText)) << "ended without the closing screen\n" << Context();
        EXPECT_EQ(S().TerminalGivenBack(), "") << Context();
        ASSERT_NO_FATAL_FAILURE(ExpectNoNewReport());
        EXPECT_EQ(FolderProblems(folder_.Path()), "") << Context();
    }

    void StartAgain() {
        run_.reset();
        run_ = std::make_unique<AppRun>(ProgramIn(folder_.Path()));
        checkedOutput_ = 0;
        ++visits_["start again"];
    }

    // Known keys from wherever the program is to the menu.
    void BackToMenu() {
        for (int step = 0; step < 8; ++step) {
            Place place = Settle();
            trail_.push_back(std::string("known keys at the ") + NameOf(place));
            switch (place) {
            case Place::Menu: return;
            case Place::Form: ASSERT_TRUE(S().Send(keys::F(10))); break;
            case Place::EraseQuestion: ASSERT_TRUE(S().Send("n")); break;
            case Place::Acronym: ASSERT_TRUE(S().Send(keys::Enter)); break;
            case Place::Ended:
                ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd());
                StartAgain();
                break;
            case Place::Unknown: FAIL() << "the program shows nothing known\n" << Context();
            default: ASSERT_TRUE(S().Send(" ")); break;
            }
        }
        FAIL() << "the known keys did not lead back to the menu\n" << Context();
    }

    void Remember(Place place, const std::vector<std::string>& burst) {
        std::string line = std::string(NameOf(place)) + ":";
        for (const std::string& key : burst) line += " " + Visible(key);
        trail_.push_back(line);
        if (trail_.size() > TrailLength) trail_.pop_front();
    }

    static constexpr std::size_t ReportOverlap = 64;

    ScratchFolder folder_;
    std::uint64_t base_ = 0;
    std::unique_ptr<RandomUser> user_;
    std::unique_ptr<AppRun> run_;
    std::deque<std::string> trail_;
    std::size_t checkedOutput_ = 0;
    std::map<std::string, int> visits_;
};

TEST_P(RandomUse, LeavesTheProgramAnsweringAndEveryFileWhole) {
    int sent = 0;
    Place previous = Place::Unknown;
    auto deadline = Clock::now() + TimePerRun;
    while (sent < KeysPerRun && Clock::now() < deadline) {
        Place place = Settle();
        ASSERT_NE(place, Place::Unknown) << "the program shows nothing known\n" << Context();
        ASSERT_NO_FATAL_FAILURE(ExpectNoNewReport());
        if (place != previous) ++visits_[NameOf(place)];
        if (previous == Place::Acronym && place != Place::Acronym) ++visits_["acronym answered"];
        previous = place;
        EXPECT_NE(place, Place::WriteFailure) << "a write failed in a writable folder\n" << Context();
        if (place == Place::Ended) {
            ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd());
            StartAgain();
            continue;
        }
        std::vector<std::string> burst = user_->Burst(place);
        Remember(place, burst);
        for (const std::string& key : burst) {
            S().Send(key);  // false only when the program has ended: seen at the next look
            ++sent;
        }
    }

    ASSERT_NO_FATAL_FAILURE(BackToMenu());
    EXPECT_EQ(S().TextAt(1, 1, 17), MenuPrompt) << Context();
    ASSERT_NO_FATAL_FAILURE(run_->Quit());
    ASSERT_NO_FATAL_FAILURE(ExpectNoNewReport());
    EXPECT_EQ(FolderProblems(folder_.Path()), "") << Context();

    // The weights did take the user where the program can go wrong.
    EXPECT_GT(visits_["form"], 0) << Context();
    EXPECT_GT(visits_["acronym answered"], 0) << Context();
    EXPECT_FALSE(FolderEntries(folder_.Path()).empty()) << "no file was written\n" << Context();
    std::string summary = std::to_string(sent) + " keys, " + std::to_string(S().Bells()) + " tones in the last run;";
    for (const auto& [where, count] : visits_) summary += " " + where + " " + std::to_string(count) + ",";
    RecordProperty("visits", summary);
}

INSTANTIATE_TEST_SUITE_P(Seeded, RandomUse, ::testing::Range(0, Runs));

// The search for a report must find one the way a sanitizer writes it: on
// standard error, which is the terminal, ahead of a failing exit.
TEST(SanitizerReportSearch, FindsAReportWrittenToTheTerminal) {
    TerminalSession session(
        ShellOptions("printf '==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\\r\\n' >&2; "
                     "printf 'app/record.cpp:12:3: runtime error: index 80 out of bounds\\n' >&2; exit 1"));
    ASSERT_EQ(session.WaitForExit(), ExitedWith(1)) << session.Dump();
    EXPECT_EQ(SanitizerReport(session.Output()), "==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x1");
    EXPECT_EQ(SanitizerReport(session.Output().substr(session.Output().find("app/"))),
              "app/record.cpp:12:3: runtime error: index 80 out of bounds");
    EXPECT_EQ(SanitizerReport("Could not write ORZACODE.ABC: No space left on device - press a key"), "");
}

}  // namespace
