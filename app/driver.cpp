// The application driver.
#include "app/driver.h"

#include "app/positions.h"
#include "app/application.h"
#include "record/layout.h"
#include "app/screens.h"
#include "forms/tables.h"
#include "input/keys.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "support/console.h"
#include "support/strings.h"
#include "text/ascii.h"

namespace {

// Null for a number that no position has; ClearAndDraw then leaves the screen blank.
const CrunchedScreen* FormScreenOf(std::uint16_t number) {
    const Position* position = PositionNumbered(number);
    return position ? &position->FormScreen : nullptr;
}

// One application: the form screen, the position's form over it, then the
// run of the form, the acronym and the file.
void Apply(const Position& position, const ApplicationFileOptions& file) {
    // The form screen comes first because drawing it clears the display. The preset names go in
    // before the form is defined over the record, and only into fields that are still empty.
    ShowFormScreen(position.Layout.Code);
    FillCallerNames(position.Layout.Code);
    DefinePositionForm(position.Layout.Code);
    CompleteApplication(position.Layout.Stem, file);
}

void ClearAndDraw(const CrunchedScreen* screen) {
    ClearScreen();
    SetCursorKind(HiddenCursor);
    if (screen) DrawScreen(*screen);
}

void WriteMenuPrompt() {
    SetTextColor(1);
    WriteChar('-');
    SetTextColor(9);
    WriteText("- ");
    SetTextColor(11);
    WriteText(MenuQuestion);
}

// A key without a position returns at once, so RunMenu draws the menu again or, on MenuQuitKey,
// ends.
void RunMenuChoice(char choice, const ApplicationFileOptions& file) {
    const Position* position = PositionChosenBy(choice);
    if (!position) return;
    ShowScreenAndWait(position->Layout.Code);
    Apply(*position, file);
}

void RunMenu(const ApplicationFileOptions& file) {
    char choice = 0;
    do {
        ClearScreen();
        SetCursorKind(HiddenCursor);
        DrawScreen(MenuScreen);
        WriteMenuPrompt();
        SetTextColor(3);
        choice = ReadMenuChoice();
        RunMenuChoice(choice, file);
    } while (choice != MenuQuitKey);
}

}  // namespace

char ReadMenuChoice() {
    for (;;) {
        // With "xyA" typed ahead, x and y are each dropped because another key waits behind them,
        // and A is echoed and returned if it chooses a position. With "xy" alone, y is returned
        // although it chooses nothing.
        char choice = UpperCase(ReadWholeKey());
        bool acts = choice == MenuQuitKey || PositionChosenBy(choice) != nullptr;
        if (acts || !KeyPressWaiting()) {
            EchoKey(choice);
            return choice;
        }
    }
}

const CrunchedScreen* InfoScreenOf(std::uint16_t screenNumber) {
    // Tested before the positions, so 7 always means the closing screen here.
    if (screenNumber == ClosingScreenNumber) return &ClosingScreen;
    const Position* position = PositionNumbered(screenNumber);
    return position ? &position->RequirementsScreen : nullptr;
}

// Callers take 0 as no choice, so no position may have the code 0.
std::uint8_t PositionCodeChosenBy(char key) {
    const Position* position = PositionChosenBy(key);
    return position ? position->Layout.Code : 0;
}

void StartSubsystems() {
    StartConsole();
    StartVideoOutput();
    StartKeyInput();
    StartScreenState();
    Init_Form_Engine();
}

void ShowScreenAndWait(std::uint16_t screenNumber) {
    ClearAndDraw(InfoScreenOf(screenNumber));
    ReadWholeKey();
    SetCursorKind(NormalCursor);
}

void ShowTimeUp(const std::string& words) {
    // The count covers the whole run: if one application was written and a second is cut short,
    // the closing screen appears and the words are not shown.
    if (ApplicationsWritten() > 0) {
        ClearAndDraw(InfoScreenOf(ClosingScreenNumber));
    } else {
        ShowOnRowOne(words);
        SetCursorKind(NormalCursor);
        PlaceCursor(1, 2);
    }
}

void ShowFormScreen(std::uint16_t screenNumber) { ClearAndDraw(FormScreenOf(screenNumber)); }

void RunApplicationGenerator(const ApplicationFileOptions& file) {
    StartSubsystems();
    SetTextMode(ColourTextMode);
    SetCursorKind(HiddenCursor);
    DrawScreen(TitleScreen);
    ReadWholeKey();
    ClearScreen();
    SetCursorKind(NormalCursor);
    // Needed before the first form, since presets fill only empty fields; the menu loop does not
    // call it again between applications.
    ClearApplication();
    RunMenu(file);
    ShowScreenAndWait(ClosingScreenNumber);
    PlaceCursor(1, 5);
    EndProgram(0);
}
