// The plain mode: the title, the menu, the requirements, the form, a
// summary to review and the acronym question as lines of text, each answer
// read as a line.
#include "app/plain.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/application.h"
#include "app/plainlines.h"
#include "app/plainwords.h"
#include "app/screens.h"
#include "forms/lineentry.h"
#include "posix/signals.h"
#include "record/layout.h"
#include "terminal/idle.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace {

// The title screen shows the group's name only in its art.
constexpr char GroupName[] = "ORZA";
// As many characters as the full-screen acronym line takes.
constexpr std::size_t AcronymLimit = 126;
// The lines that are commands in a form, not answers.
constexpr char EndFormLine[] = ".";
constexpr char RepeatLine[] = "?";
constexpr char BackLine[] = "<";
constexpr char EmptyLine[] = "-";
constexpr char QuitKey = 'Q';
// The answers to the summary's question besides a field's number or label.
constexpr char WriteKey = 'W';
constexpr char StartOverKey = 'S';
constexpr char EmptyValueWords[] = "empty";

struct PlainState {
    PlainOptions Options;
    long LineNumber = 0;         // of the last line read, for a script's errors
    bool WriteFailed = false;    // some application could not be written
    bool InApplication = false;  // a script's fault now loses an application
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

// Each line goes out at once, whatever standard output is: a screen
// reader's bridge or a script on a pipe waits for it before it answers.
void Say(std::string_view text) {
    std::string line = ForTerminal(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// A message about the run itself, on standard error.
void Complain(const std::string& what) { std::fprintf(stderr, "appgen: %s\n", ForTerminal(what).c_str()); }

// An application stopped before its file: the run ends with this status.
struct Abandoned {
    int Status;
};

// A script's fault ends the run: the line that caused it and why.
[[noreturn]] void ScriptFault(const std::string& what) {
    Complain("line " + std::to_string(State.LineNumber) + ": " + what +
             (State.InApplication ? "; nothing was written" : ""));
    throw Abandoned{PlainRefusedStatus};
}

// ---- Lines in -----------------------------------------------------------

// The lines of standard input. The program reads the descriptor itself,
// not through stdio, so that a wait for input can end at the idle limit.
PlainLines Input;

// Ends the run as the closing screen would, the application unfinished.
struct IdleEnd {};
// Standard input could not be read (a folder, a device's error).
struct InputFailed {
    int Error;
};

// More bytes of standard input for Input; false at the input's end.
bool ReadMoreInput() {
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        int ready = poll(&input, 1, IdleWaitLength(-1));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) throw InputFailed{errno};
        if (ready == 0) {
            if (IdleLimitReached()) throw IdleEnd{};
            continue;
        }
        char bytes[4096];
        ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count < 0) throw InputFailed{errno};
        if (count == 0) return false;
        NoteInput();
        Input.Append({bytes, static_cast<std::size_t>(count)});
        return true;
    }
}

// One line of standard input without its line end; none at the input's
// end (a last line without a line end is a line).
std::optional<PlainLine> ReadLine() {
    std::optional<PlainLine> line;
    while (!(line = Input.Take()))
        if (!ReadMoreInput()) {
            line = Input.TakeLast();
            break;
        }
    if (line) ++State.LineNumber;
    return line;
}

// A refused line: in a script the end of the run, at a terminal said, so
// that the question is answered again.
void Refuse(const std::string& why, const std::string& then) {
    if (State.Options.Scripted) ScriptFault(why);
    Say(why + "." + (then.empty() ? "" : " " + then));
}

// One line that is not too long to be an answer; none at the input's end.
std::optional<std::string> ReadAnswer() {
    for (;;) {
        std::optional<PlainLine> line = ReadLine();
        if (!line) return std::nullopt;
        if (!line->TooLong) return std::move(line->Text);
        Refuse("the line is longer than " + std::to_string(PlainLineLimit) + " bytes", "Type it again:");
    }
}

// A line's characters as the full-screen mode reads typed ones: each as
// its code-page byte, NotInCodePage where the page lacks it; and where
// each begins in the line's bytes.
struct DecodedLine {
    TypedLine Characters;
    std::vector<std::size_t> Offsets;
};

DecodedLine DecodeWithOffsets(const std::string& bytes) {
    DecodedLine line;
    for (std::size_t i = 0; i < bytes.size();) {
        line.Offsets.push_back(i);
        if (State.Options.Characters != Charset::Utf8) {
            line.Characters.push_back(TypedByteToCp437(static_cast<std::uint8_t>(bytes[i++]), State.Options.Characters));
            continue;
        }
        Utf8Character character = ReadUtf8Character(bytes, i);
        line.Characters.push_back(character.Length == 0 ? NotInCodePage : UnicodeToCp437(character.Code));
        i += character.Length == 0 ? 1 : character.Length;
    }
    return line;
}

TypedLine Decode(const std::string& bytes) { return DecodeWithOffsets(bytes).Characters; }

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

// A line that chooses (at the menu, at the summary) as code-page text, to
// be matched and, when it chooses nothing, said back.
std::string ChoiceLine(const std::string& raw) { return Trimmed(PrintableText(Decode(raw), AcronymLimit)); }

std::string UpperCased(std::string text) {
    for (char& ch : text) ch = UpperCase(ch);
    return text;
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
        bool byKey = line.size() == 1 && UpperCase(line[0]) == entries[i].Key;
        if (byNumber || byKey) return &entries[i];
    }
    return nullptr;
}

bool IsKey(const std::string& line, char key) { return line.size() == 1 && UpperCase(line[0]) == key; }

// ---- One field ----------------------------------------------------------

[[noreturn]] void EndOfInputInApplication() {
    Complain("line " + std::to_string(State.LineNumber) +
             ": the input ended inside an application; nothing was written");
    throw Abandoned{PlainRefusedStatus};
}

// The field's label as the screen shows it, or its place under the form's
// description heading.
std::string FieldLabel(const FormFieldLayout& field) {
    if (field.Label) return field.Label;
    return "DESCRIPTION LINE " + std::to_string(LayoutOf(field.Field).Line);
}

// The field's name without the colon of its label, to begin a sentence.
std::string FieldName(const FormFieldLayout& field) {
    std::string label = FieldLabel(field);
    return label.ends_with(':') ? label.substr(0, label.size() - 1) : label;
}

StringRef ValueOf(const FormFieldLayout& field) { return FieldRef(Application, LayoutOf(field.Field)); }

// The value as a listener hears it: the text, or the word for none.
std::string ValueWords(const FormFieldLayout& field) {
    std::string value(ValueOf(field).Text());
    return value.empty() ? EmptyValueWords : value;
}

std::string Prompt(const FormFieldLayout& field) {
    return FieldLabel(field) + " (" + PictureWords(field.Picture) + ") now: " + ValueWords(field);
}

void SayDescriptionHeading(const PositionLayout& position) {
    std::string heading;
    for (const char* line : position.DescriptionHeading) heading += std::string(heading.empty() ? "" : " ") + line;
    Say(heading);
    Say(std::to_string(DescriptionLines) + " lines follow.");
}

void SayField(const PositionLayout& position, const FormFieldLayout& field) {
    if (LayoutOf(field.Field).Line == 1) SayDescriptionHeading(position);
    Say(Prompt(field));
}

// Why a character that no picture takes was refused: the code page lacks
// it, or the locale's character set read its bytes as something else
// (then the set is named, and the option that reads the line as UTF-8).
std::string NotInCodePageWords(const std::string& raw, std::size_t offset, std::size_t index) {
    Utf8Character asUtf8 = ReadUtf8Character(raw, offset);
    bool isUtf8 = asUtf8.Length > 0;
    bool codePageHasIt = isUtf8 && UnicodeToCp437(asUtf8.Code) >= 0;
    std::string place = "character " + std::to_string(index + 1);
    std::string option = "; --charset=utf8 reads the lines as UTF-8";
    switch (State.Options.Characters) {
    case Charset::Utf8:
        if (!isUtf8) return "the bytes of " + place + " are no UTF-8, which is the locale's character set";
        break;
    case Charset::Ascii:
        return place + " is not in the locale's character set, ASCII" +
               (codePageHasIt ? ", though the code page has it" + option : "");
    case Charset::Latin1:
        if (codePageHasIt && asUtf8.Length > 1)
            return place + " read in the locale's character set, Latin-1, is one that the code page lacks, "
                           "though read as UTF-8 the code page has it" + option;
        break;
    case Charset::Cp437: break;
    }
    return place + " is one that the code page lacks";
}

std::string Refusal(const FormFieldLayout& field, const std::string& raw, const DecodedLine& line,
                    const LineEntry& entry) {
    if (!entry.TooLong && line.Characters[entry.RefusedAt] == NotInCodePage)
        return FieldName(field) + ": " + NotInCodePageWords(raw, line.Offsets[entry.RefusedAt], entry.RefusedAt);
    return FieldName(field) + " " + RefusalWords(field.Picture, line.Characters, entry);
}

enum class Answer { Next, Back, EndForm };

// One field asked until it is answered: the line stored through the
// picture, kept when empty; the command lines of the form act instead.
Answer AskField(const PositionLayout& position, const FormFieldLayout& field) {
    SayField(position, field);
    for (;;) {
        std::optional<std::string> raw = ReadAnswer();
        if (!raw) EndOfInputInApplication();
        if (raw->empty()) return Answer::Next;
        if (*raw == EndFormLine) return Answer::EndForm;
        if (*raw == BackLine) return Answer::Back;
        if (*raw == EmptyLine) {
            ValueOf(field).Assign("");
            return Answer::Next;
        }
        if (*raw == RepeatLine) {
            SayField(position, field);
            continue;
        }
        DecodedLine line = DecodeWithOffsets(*raw);
        LineEntry entry = EnterLine(field.Picture, line.Characters);
        if (entry.Taken) {
            ValueOf(field).Assign(entry.Stored);
            std::string part = PartFilledWords(field.Picture, entry);
            if (!part.empty()) Say(FieldName(field) + ": " + part + ".");
            return Answer::Next;
        }
        Refuse(Refusal(field, *raw, line, entry), "Type it again:");
    }
}

// ---- The form and its summary -------------------------------------------

// The form in its Tab order (the layout holds each form's placed fields in
// the order of their Tab links, from field 1), each answered or gone back
// from, until the last is answered or the form is ended.
void WalkForm(const PositionLayout& position) {
    std::size_t at = 0;
    while (at < position.Fields.size()) {
        switch (AskField(position, position.Fields[at])) {
        case Answer::Next: ++at; break;
        case Answer::EndForm: return;
        case Answer::Back:
            if (at == 0) Say(FieldName(position.Fields[at]) + " is the first field.");
            else --at;
            break;
        }
    }
}

void SayFormHelp(const PositionLayout& position) {
    Say("The form has " + std::to_string(position.Fields.size()) +
        " fields. Type each answer and Enter. An empty line keeps the value now; "
        "a minus alone empties the field; a less-than sign alone goes back to the field before; "
        "a full stop alone ends the form; a question mark alone says the field again.");
}

void SaySummary(const PositionLayout& position) {
    Say("Your answers:");
    for (std::size_t i = 0; i < position.Fields.size(); ++i)
        Say(std::to_string(i + 1) + ". " + FieldName(position.Fields[i]) + ": " + ValueWords(position.Fields[i]));
}

constexpr char SummaryQuestion[] =
    "Type W to write the application, a field's number or label to change that field, or S to start over:";

// The field that a summary line names, by its number or its label in
// either case (the label's colon may be left out).
const FormFieldLayout* FieldNamed(const PositionLayout& position, const std::string& line) {
    std::string name = UpperCased(Trimmed(line));
    if (name.ends_with(':')) name.pop_back();
    for (std::size_t i = 0; i < position.Fields.size(); ++i)
        if (name == std::to_string(i + 1) || name == UpperCased(FieldName(position.Fields[i])))
            return &position.Fields[i];
    return nullptr;
}

// The form, then its summary until the applicant has it written: a field
// changed alone, or the whole form again from the values it began with.
void CompleteForm(const PositionLayout& position) {
    const ApplicationRecord atStart = Application;
    SayFormHelp(position);
    WalkForm(position);
    SaySummary(position);
    for (;;) {
        Say(SummaryQuestion);
        std::optional<std::string> raw = ReadAnswer();
        if (!raw) EndOfInputInApplication();
        std::string line = ChoiceLine(*raw);
        if (IsKey(line, WriteKey)) return;
        if (IsKey(line, StartOverKey)) {
            Application = atStart;
            WalkForm(position);
        } else if (const FormFieldLayout* field = FieldNamed(position, line)) {
            AskField(position, *field);
        } else if (!line.empty() && line != RepeatLine) {
            Refuse("\"" + line + "\" is no field's number or label, nor W or S", "");
            continue;
        }
        SaySummary(position);
    }
}

// ---- The file -----------------------------------------------------------

void AskPlainAcronym() {
    Say(Trimmed(AcronymQuestion));
    std::optional<std::string> raw = ReadAnswer();
    if (!raw) EndOfInputInApplication();
    Acronym = PrintableText(Decode(*raw), AcronymLimit);
}

// The acronym and the file under it. A name that is taken (when earlier
// files are kept) is said, and the acronym asked again; in a script it
// ends the run, for the script's next line is no second acronym.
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
            Complain("Could not write " + outcome.ShownName + ": " + outcome.Reason);
            return;
        }
        if (State.Options.Scripted) ScriptFault(outcome.ShownName + " is taken");
        Say(outcome.ShownName + " is taken: type another acronym.");
    }
}

void Apply(const MenuEntry& entry) {
    const PositionLayout& position = *PositionOfCode(entry.Code);
    SayScreenWords(TextOfScreen(*InfoScreenOf(entry.Code)));
    Application.PositionCode = position.Code;
    State.InApplication = true;
    CompleteForm(position);
    WriteUnderAcronym(position);
    State.InApplication = false;
}

// ---- The run ------------------------------------------------------------

// The title as the screen writes it, blanks and all, and the group's name.
std::string TitleLine() {
    std::span<const ScreenTextPiece> pieces = TextOfScreen(TitleScreen);
    return (pieces.empty() ? std::string() : Trimmed(pieces.front().Text) + " - ") + GroupName;
}

// The menu until Q or the input's end; an application per choice.
void RunMenu() {
    std::vector<MenuEntry> entries = MenuEntries();
    SayMenu(entries);
    for (;;) {
        Say(Trimmed(MenuQuestion));
        std::optional<std::string> raw = ReadAnswer();
        if (!raw) return;
        std::string line = ChoiceLine(*raw);
        if (IsKey(line, QuitKey)) return;
        if (const MenuEntry* entry = EntryChosen(entries, line)) {
            Apply(*entry);
            SayMenu(entries);
        } else if (line == RepeatLine) {
            SayMenu(entries);
        } else {
            Refuse("No position is chosen by \"" + line + "\": type its number or its key, or Q", "");
        }
    }
}

}  // namespace

int RunPlainMode(const PlainOptions& options) {
    State = PlainState{options};
    Input = PlainLines{};
    InstallSignalHandlers(TerminalActions{});  // no terminal taken; an ending signal leaves no unfinished file
    ClearApplication();
    Say(TitleLine());
    try {
        RunMenu();
    } catch (const Abandoned& abandoned) {
        return abandoned.Status;
    } catch (const IdleEnd&) {
        Complain("ended after " + std::to_string(IdleLimitSeconds()) + " seconds without a line");
        return 0;
    } catch (const InputFailed& failed) {
        Complain(std::string("could not read standard input: ") + std::strerror(failed.Error));
        return PlainInputFailedStatus;
    }
    SayScreenWords(TextOfScreen(ClosingScreen));
    return State.WriteFailed ? PlainWriteFailedStatus : 0;
}
