// A small form on a plain screen, run by the form engine, for the end-to-end
// tests: four fields of different pictures, a key line on row 24, and after
// the run what each caller's string holds. Started with any argument, it
// places a field off the screen instead, and so ends in a form error.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/driver.h"
#include "forms/loop.h"
#include "forms/tables.h"
#include "input/keys.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "support/console.h"
#include "posix/terminal.h"
#include "terminal/terminal.h"

namespace {

constexpr std::uint8_t LabelFg = 7, LabelBg = 0;
constexpr std::uint8_t KeyLineFg = 0, KeyLineBg = 3;  // black on cyan
constexpr std::uint8_t FieldX = 10;

struct DemoStrings {
    PString<30> Name;
    PString<20> Phone;
    PString<4> Code;
    PString<40> Note;
};

DemoStrings Strings;

void StartUp() {
    static PosixTerminal Terminal{TerminalOverrides{}};
    std::string problem;
    if (!StartTerminal(Terminal, PcConfig{}, problem)) {
        std::fprintf(stderr, "form_demo: %s\n", problem.c_str());
        std::exit(1);
    }
    StartSubsystems();
    SetTextMode(3);
    ClearScreen();
}

void DrawLabels() {
    PutText(2, 3, LabelFg, LabelBg, "Name  :");
    PutText(2, 5, LabelFg, LabelBg, "Phone :");
    PutText(2, 7, LabelFg, LabelBg, "Code  :");
    PutText(2, 9, LabelFg, LabelBg, "Note  :");
    // Something at the end of row 12, which an error message must leave.
    PutText(66, 12, LabelFg, LabelBg, "row 12 stays.");
    PutText(1, 24, KeyLineFg, KeyLineBg, RepeatChar(80, ' '));
    PutText(1, 24, KeyLineFg, KeyLineBg, " F10 done   Esc leave   Alt-E erase all   Alt-D clear field   Ins overwrite");
}

// Name, phone, code and note one under the other; Down from the note leaves.
void DefineForm() {
    Strings.Name = "Ann";
    Create_Tables(1);
    Activate_Table(1);
    Set_Escape_Exit(true);
    Create_Fields(4);
    Add_Field(1, 4, 2, 4, 2, FieldX, 3);
    Bind_String_Field(1, Strings.Name, "@@@@@@@@@@@@@@@@@@@@");
    Add_Field(2, 1, 3, 1, 3, FieldX, 5);
    Bind_String_Field(2, Strings.Phone, "(###) ###-####");
    Add_Field(3, 2, 4, 2, 4, FieldX, 7);
    Bind_String_Field(3, Strings.Code, "!!!!");
    Add_Field(4, 3, 0, 3, 1, FieldX, 9);
    Bind_String_Field(4, Strings.Note, "**********");
}

void ShowStrings() {
    auto show = [](std::uint8_t row, const char* label, std::string_view text) {
        PutText(2, row, LabelFg, LabelBg, ShortString(std::string(label) + "=[" + std::string(text) + "]"));
    };
    show(15, "name", Strings.Name.Text());
    show(16, "phone", Strings.Phone.Text());
    show(17, "code", Strings.Code.Text());
    show(18, "note", Strings.Note.Text());
    std::string ended = "Form ended in field " + std::to_string(ActiveFieldTable()->CurrentField);
    PutText(2, 20, LabelFg, LabelBg, ShortString(ended));
}

}  // namespace

int main(int argc, char**) {
    StartUp();
    DrawLabels();
    DefineForm();
    if (argc > 1) Add_Field(2, 1, 3, 1, 3, 81, 5);  // off the screen: error 6
    Run_Form(1);
    ShowStrings();
    ReadConsoleKey();
    Dispose_Tables();
    EndProgram(0);
}
