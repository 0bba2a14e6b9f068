// The application driver.
#include "app/driver.h"

#include "app/positions.h"
#include "app/record.h"
#include "app/recordlayout.h"
#include "app/screens.h"
#include "forms/tables.h"
#include "input/keys.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "support/console.h"

char MenuChoice = 0;

namespace {

constexpr std::uint8_t MonochromeMode = 7;

struct Position {
    char Key;
    std::uint16_t Number;  // also the position code
    void (*Apply)();
};

const Position Positions[] = {
    {'A', 1, ApplyAnsi},    {'P', 2, ApplyProgrammer}, {'C', 3, ApplyCourier},
    {'D', 4, ApplyDistSite}, {'V', 6, ApplyVga},
};

const CrunchedScreen* InfoScreenOf(std::uint16_t number) {
    switch (number) {
    case 1: return &AnsiInfoScreen;
    case 2: return &ProgrammerInfoScreen;
    case 3: return &CourierInfoScreen;
    case 4: return &DistSiteInfoScreen;
    case 6: return &VgaInfoScreen;
    case ClosingScreenNumber: return &ClosingScreen;
    default: return nullptr;
    }
}

const CrunchedScreen* FormScreenOf(std::uint16_t number) {
    switch (number) {
    case 1: return &AnsiFormScreen;
    case 2: return &ProgrammerFormScreen;
    case 3: return &CourierFormScreen;
    case 4: return &DistSiteFormScreen;
    case 6: return &VgaFormScreen;
    default: return nullptr;
    }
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
    WriteText("Your Choice : ");
}

char UpperCase(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

void RunMenuChoice(char choice) {
    for (const Position& position : Positions) {
        if (position.Key != choice) continue;
        ShowScreenAndWait(position.Number);
        position.Apply();
        return;
    }
}

void RunMenu() {
    do {
        ClearScreen();
        SetCursorKind(HiddenCursor);
        DrawScreen(MenuScreen);
        WriteMenuPrompt();
        SetTextColor(3);
        MenuChoice = UpperCase(ReadWholeKey());
        WriteChar(MenuChoice);
        RunMenuChoice(MenuChoice);
    } while (MenuChoice != 'Q');
}

}  // namespace

void StartSubsystems() {
    StartConsole();
    StartVideoOutput();
    StartKeyInput();
    StartScreenState();
    Init_Form_Engine();
}

void SetCursorKind(std::uint8_t kind) {
    bool monochrome = PeekMemory(0x0040, 0x0049) == MonochromeMode;
    RegisterSet r;
    r.AX = 0x0100;
    if (kind == HiddenCursor) r.CX = 0x2000;
    else r.CX = monochrome ? 0x0C0D : 0x0607;
    CallInterrupt(0x10, r);
}

char ReadWholeKey() {
    char ch = static_cast<char>(ReadConsoleKey());
    if (ch == 0) ReadConsoleKey();
    return ch;
}

void ShowScreenAndWait(std::uint16_t screenNumber) {
    ClearAndDraw(InfoScreenOf(screenNumber));
    ReadWholeKey();
    SetCursorKind(NormalCursor);
}

void ShowFormScreen(std::uint16_t screenNumber) { ClearAndDraw(FormScreenOf(screenNumber)); }

void ApplyAnsi() {
    ShowFormScreen(1);
    DefineAnsiForm();
    CompleteApplication(PositionOfCode(1)->Stem);
}

void ApplyProgrammer() {
    ShowFormScreen(2);
    DefineProgrammerForm();
    CompleteApplication(PositionOfCode(2)->Stem);
}

void ApplyCourier() {
    ShowFormScreen(3);
    DefineCourierForm();
    CompleteApplication(PositionOfCode(3)->Stem);
}

void ApplyDistSite() {
    ShowFormScreen(4);
    DefineDistSiteForm();
    CompleteApplication(PositionOfCode(4)->Stem);
}

void ApplyVga() {
    ShowFormScreen(6);
    DefineVgaForm();
    CompleteApplication(PositionOfCode(6)->Stem);
}

void RunApplicationGenerator() {
    StartSubsystems();
    SetTextMode(3);
    SetCursorKind(HiddenCursor);
    DrawScreen(TitleScreen);
    ReadWholeKey();
    ClearScreen();
    SetCursorKind(NormalCursor);
    ClearApplication();
    RunMenu();
    ShowScreenAndWait(ClosingScreenNumber);
    PlaceCursor(1, 5);
    EndProgram(0);
}
