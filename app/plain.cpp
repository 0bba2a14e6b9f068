// The plain mode: the title, the menu, the requirements, the form and the
// acronym question as lines of text, each answer read as a line.
#include "app/plain.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/application.h"
#include "app/screens.h"
#include "forms/lineentry.h"
#include "posix/signals.h"
#include "record/layout.h"
#include "terminal/idle.h"
#include "text/utf8.h"

namespace {

// The title screen shows the group's name only in its art.
constexpr char GroupName[] = "ORZA";
// As many characters as the full-screen acronym line takes.
constexpr std::size_t AcronymLimit = 126;
// The lines that are commands in a form, not answers.
constexpr char EndFormLine[] = ".";
constexpr char RepeatLine[] = "?";
constexpr char QuitKey = 'Q';

struct PlainState {
    PlainOptions Options;
    long LineNumber = 0;        // of the last line read, for a script's errors
    bool WriteFailed = false;   // some application could not be written
};

PlainState State;

// ---- Lines out ----------------------------------------------------------

// Code-page text as the terminal's character set has it. Every glyph goes
// as a printable character: the pictures of the control bytes as their
// stand-ins, a line-drawing glyph that the set lacks as "+" (the DEC line
// set would need an escape sequence).
std::string ForTerminal(std::string_view text) {
    std::string out;
    for (char ch : text) {
        auto byte = static_cast<std::uint8_t>(ch);
        if (GlyphIsLineDrawing(byte, State.Options.Characters)) out += '+';
        else AppendGlyph(out, byte, State.Options.Characters);
    }
    return out;
}

void Say(std::string_view text) {
    std::string line = ForTerminal(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// A script's fault: the line that caused it and why, on standard error.
void ReportScriptFault(const std::string& what) {
    std::fprintf(stderr, "appgen: line %ld: %s\n", State.LineNumber, ForTerminal(what).c_str());
}

// ---- Lines in -----------------------------------------------------------

// Bytes of standard input read but not yet taken as lines. The program
// reads the descriptor itself, not through stdio, so that a wait for input
// can end at the idle limit.
std::string PendingInput;

// Ends the run as the closing screen would, the application unfinished.
struct IdleEnd {};

// More bytes of standard input into PendingInput; false at the input's end.
bool ReadMoreInput() {
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        int ready = poll(&input, 1, IdleWaitLength(-1));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            if (IdleLimitReached()) throw IdleEnd{};
            continue;
        }
        char bytes[4096];
        ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) return false;
        NoteInput();
        PendingInput.append(bytes, static_cast<std::size_t>(count));
        return true;
    }
}

// One line of standard input without its line end; none at the input's
// end (a last line without a line end is a line).
std::optional<std::string> ReadRawLine() {
    std::size_t end;
    while ((end = PendingInput.find('\n')) == std::string::npos)
        if (!ReadMoreInput()) break;
    if (end == std::string::npos && PendingInput.empty()) return std::nullopt;
    std::string line = PendingInput.substr(0, end);
    PendingInput.erase(0, end == std::string::npos ? end : end + 1);
    ++State.LineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// A line's characters as the full-screen mode reads typed ones: each as
// its code-page byte, NotInCodePage where the page lacks it.
TypedLine Decode(const std::string& bytes) {
    TypedLine line;
    for (std::size_t i = 0; i < bytes.size();) {
        if (State.Options.Characters != Charset::Utf8) {
            line.push_back(TypedByteToCp437(static_cast<std::uint8_t>(bytes[i++]), State.Options.Characters));
            continue;
        }
        Utf8Character character = ReadUtf8Character(bytes, i);
        line.push_back(character.Length == 0 ? NotInCodePage : UnicodeToCp437(character.Code));
        i += character.Length == 0 ? 1 : character.Length;
    }
    return line;
}

// The printable characters of a line (as the acronym line takes them), at
// most limit of them.
std::string PrintableText(const TypedLine& line, std::size_t limit) {
    std::string text;
    for (int ch : line)
        if (ch >= 0x20 && ch != 0x7F && text.size() < limit) text += static_cast<char>(ch);
    return text;
}

std::string Trimmed(const std::string& text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// ---- The screens' words -------------------------------------------------

// The words of a screen in paragraphs: the pieces of rows that follow one
// another, each run of blanks made one; an empty row parts two paragraphs.
std::vector<std::string> Paragraphs(std::span<const ScreenTextPiece> pieces) {
    std::vector<std::string> paragraphs;
    int lastRow = -1;
    for (const ScreenTextPiece& piece : pieces) {
        if (lastRow < 0 || piece.Row > lastRow + 1) paragraphs.emplace_back();
        std::string& paragraph = paragraphs.back();
        for (const char* c = piece.Text; *c; ++c)
            if (*c != ' ' || (!paragraph.empty() && paragraph.back() != ' ')) paragraph += *c;
        paragraph += ' ';
        lastRow = piece.Row;
    }
    for (std::string& paragraph : paragraphs) paragraph = Trimmed(paragraph);
    return paragraphs;
}

bool EndsSentence(char c) { return c == '.' || c == '!' || c == '?'; }

// A paragraph cut after each full stop (or run of them) that a blank follows.
std::vector<std::string> Sentences(const std::string& paragraph) {
    std::vector<std::string> sentences;
    std::string sentence;
    for (std::size_t i = 0; i < paragraph.size(); ++i) {
        sentence += paragraph[i];
        bool atEnd = EndsSentence(paragraph[i]) && i + 1 < paragraph.size() && paragraph[i + 1] == ' ';
        if (atEnd) {
            sentences.push_back(Trimmed(sentence));
            sentence.clear();
        }
    }
    if (!Trimmed(sentence).empty()) sentences.push_back(Trimmed(sentence));
    return sentences;
}

void SayScreenWords(std::span<const ScreenTextPiece> pieces) {
    for (const std::string& paragraph : Paragraphs(pieces))
        for (const std::string& sentence : Sentences(paragraph)) Say(sentence);
}

// ---- The menu -----------------------------------------------------------

struct MenuEntry {
    char Key;
    std::string Name;
    std::uint8_t Code;
};

// The menu screen's choices, "A)nsi Artist" read as the key A and the name
// "Ansi Artist", in reading order; only the choices that choose a position.
std::vector<MenuEntry> MenuEntries() {
    std::vector<MenuEntry> entries;
    for (const ScreenTextPiece& piece : TextOfScreen(MenuScreen)) {
        std::string text = piece.Text;
        if (text.size() < 3 || text[1] != ')') continue;
        std::uint8_t code = PositionCodeChosenBy(text[0]);
        if (code != 0) entries.push_back({text[0], text.substr(0, 1) + text.substr(2), code});
    }
    return entries;
}

void SayMenu(const std::vector<MenuEntry>& entries) {
    Say("Choose a position:");
    for (std::size_t i = 0; i < entries.size(); ++i)
        Say(std::to_string(i + 1) + ". " + entries[i].Name + ", key " + entries[i].Key);
    Say(std::string("Q. Quit, key ") + QuitKey);
}

// The entry a menu line chooses, by its number or its key in either case.
const MenuEntry* EntryChosen(const std::vector<MenuEntry>& entries, const std::string& line) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bool byNumber = line == std::to_string(i + 1);
        bool byKey = line.size() == 1 && (line[0] == entries[i].Key || line[0] + 'A' - 'a' == entries[i].Key);
        if (byNumber || byKey) return &entries[i];
    }
    return nullptr;
}

bool IsQuit(const std::string& line) { return line.size() == 1 && (line[0] == QuitKey || line[0] == QuitKey - 'A' + 'a'); }

// ---- One application ----------------------------------------------------

// An application stopped before its file: the run ends with this status.
struct Abandoned {
    int Status;
};

[[noreturn]] void EndOfInputInApplication() {
    ReportScriptFault("the input ended inside an application; nothing was written");
    throw Abandoned{PlainRefusedStatus};
}

std::string Quoted(int ch) {
    if (ch == NotInCodePage) return "a character that the code page lacks";
    if (ch == ' ') return "a space";
    if (ch < 0x20 || ch == 0x7F) return "a control character";
    return std::string("\"") + static_cast<char>(ch) + "\"";
}

// The field's name as its prompt says it: its label, or its place under
// the form's description heading.
std::string FieldName(const FormFieldLayout& field) {
    if (field.Label) return field.Label;
    return "DESCRIPTION LINE " + std::to_string(LayoutOf(field.Field).Line);
}

std::string Prompt(const FormFieldLayout& field, StringRef value) {
    std::string prompt = FieldName(field) + " (" + PictureWords(field.Picture) + ")";
    if (!value.Text().empty()) prompt += " [" + std::string(value.Text()) + "]";
    return prompt;
}

void SayDescriptionHeading(const PositionLayout& position) {
    std::string heading;
    for (const char* line : position.DescriptionHeading) heading += std::string(heading.empty() ? "" : " ") + line;
    Say(heading);
    Say(std::to_string(DescriptionLines) + " lines follow.");
}

void SayField(const PositionLayout& position, const FormFieldLayout& field) {
    if (LayoutOf(field.Field).Line == 1) SayDescriptionHeading(position);
    Say(Prompt(field, FieldRef(Application, LayoutOf(field.Field))));
}

// The field's name ending in a colon, as most labels do, to begin a message.
std::string Subject(const FormFieldLayout& field) {
    std::string name = FieldName(field);
    return name.ends_with(':') ? name : name + ":";
}

std::string Refusal(const FormFieldLayout& field, const TypedLine& line, const LineEntry& entry) {
    if (entry.TooLong) return Subject(field) + " the line is too long: it takes " + PictureWords(field.Picture);
    return Subject(field) + " " + Quoted(line[entry.RefusedAt]) + " is refused: it takes " +
           MaskWords(entry.PictureChar);
}

enum class Answer { Next, EndForm };

// One field asked until it is answered: the line stored through the
// picture, kept when empty; "." ends the form, "?" asks again.
Answer AskField(const PositionLayout& position, const FormFieldLayout& field) {
    StringRef value = FieldRef(Application, LayoutOf(field.Field));
    SayField(position, field);
    for (;;) {
        std::optional<std::string> raw = ReadRawLine();
        if (!raw) EndOfInputInApplication();
        if (raw->empty()) return Answer::Next;
        if (*raw == EndFormLine) return Answer::EndForm;
        if (*raw == RepeatLine) {
            SayField(position, field);
            continue;
        }
        TypedLine line = Decode(*raw);
        LineEntry entry = EnterLine(field.Picture, line);
        if (entry.Taken) {
            value.Assign(entry.Stored);
            return Answer::Next;
        }
        if (State.Options.Scripted) {
            ReportScriptFault(Refusal(field, line, entry) + "; nothing was written");
            throw Abandoned{PlainRefusedStatus};
        }
        Say(Refusal(field, line, entry) + ". Type it again:");
    }
}

// The form in its Tab order: the layout holds each form's placed fields in
// the order of their Tab (Right) links, from field 1.
void AskForm(const PositionLayout& position) {
    Say("The form has " + std::to_string(position.Fields.size()) +
        " fields. Type each answer and Enter. An empty line keeps the value in brackets, "
        "a full stop alone ends the form, a question mark repeats the field.");
    for (const FormFieldLayout& field : position.Fields)
        if (AskField(position, field) == Answer::EndForm) return;
}

void AskPlainAcronym() {
    Say(Trimmed(AcronymQuestion));
    std::optional<std::string> raw = ReadRawLine();
    if (!raw) EndOfInputInApplication();
    Acronym = PrintableText(Decode(*raw), AcronymLimit);
}

// The acronym and the file under it; a name that is taken (when earlier
// files are kept) is said, and the acronym asked again.
void WriteUnderAcronym(const PositionLayout& position) {
    for (;;) {
        AskPlainAcronym();
        ApplicationWrite outcome = WriteApplication(position.Stem, State.Options.File);
        if (outcome.Written) {
            Say("Your application is written to " + outcome.ShownName + ".");
            return;
        }
        if (!outcome.Taken) {
            State.WriteFailed = true;
            Say("Could not write " + outcome.ShownName + ": " + outcome.Reason);
            return;
        }
        Say(outcome.ShownName + " is taken: type another acronym.");
    }
}

void Apply(const MenuEntry& entry) {
    const PositionLayout& position = *PositionOfCode(entry.Code);
    SayScreenWords(TextOfScreen(*InfoScreenOf(entry.Code)));
    Application.PositionCode = position.Code;
    AskForm(position);
    WriteUnderAcronym(position);
}

// ---- The run ------------------------------------------------------------

std::string TitleLine() {
    std::vector<std::string> words = Paragraphs(TextOfScreen(TitleScreen));
    return (words.empty() ? std::string() : words.front() + " - ") + GroupName;
}

// The menu until Q or the input's end; an application per choice.
void RunMenu() {
    std::vector<MenuEntry> entries = MenuEntries();
    SayMenu(entries);
    for (;;) {
        Say(Trimmed(MenuQuestion));
        std::optional<std::string> raw = ReadRawLine();
        if (!raw) return;
        std::string line = Trimmed(PrintableText(Decode(*raw), AcronymLimit));
        if (IsQuit(line)) return;
        if (const MenuEntry* entry = EntryChosen(entries, line)) {
            Apply(*entry);
            SayMenu(entries);
            continue;
        }
        if (line == RepeatLine) {
            SayMenu(entries);
            continue;
        }
        std::string refusal = "No position is chosen by \"" + line + "\": type its number or its key, or Q";
        if (State.Options.Scripted) {
            ReportScriptFault(refusal);
            throw Abandoned{PlainRefusedStatus};
        }
        Say(refusal + ".");
    }
}

}  // namespace

int RunPlainMode(const PlainOptions& options) {
    State = PlainState{options};
    PendingInput.clear();
    InstallSignalHandlers(TerminalActions{});  // no terminal taken; an ending signal leaves no unfinished file
    ClearApplication();
    Say(TitleLine());
    try {
        RunMenu();
    } catch (const Abandoned& abandoned) {
        return abandoned.Status;
    } catch (const IdleEnd&) {
        std::fprintf(stderr, "appgen: ended after %u seconds without a line\n", IdleLimitSeconds());
        return 0;
    }
    SayScreenWords(TextOfScreen(ClosingScreen));
    return State.WriteFailed ? PlainWriteFailedStatus : 0;
}
