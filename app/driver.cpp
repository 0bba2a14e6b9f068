// The application driver.
#include "app/driver.h"

#include "app/positions.h"
#include "app/record.h"
#include "record/layout.h"
#include "app/screens.h"
#include "forms/tables.h"
#include "input/keys.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "support/console.h"
#include "support/strings.h"

char MenuChoice = 0;

namespace {

// One row per position: the key that chooses it in the menu, its code (also
// the number that selects its screens), its requirements and form screens.
// The stem of its file's name is in the record layout.
struct Position {
    char MenuKey;
    std::uint8_t Code;
    const CrunchedScreen* RequirementsScreen;
    const CrunchedScreen* FormScreen;
};

constexpr Position Positions[] = {
    {'A', AnsiArtistCode, &AnsiInfoScreen, &AnsiFormScreen},
    {'P', ProgrammerCode, &ProgrammerInfoScreen, &ProgrammerFormScreen},
    {'C', CourierCode, &CourierInfoScreen, &CourierFormScreen},
    {'D', DistSiteCode, &DistSiteInfoScreen, &DistSiteFormScreen},
    {'V', VgaArtistCode, &VgaInfoScreen, &VgaFormScreen},
};

constexpr const Position* PositionNumbered(std::uint16_t number) {
    for (const Position& position : Positions)
        if (position.Code == number) return &position;
    return nullptr;
}

constexpr bool HasRow(std::uint8_t code) {
    for (const Position& position : Positions)
        if (position.Code == code) return true;
    return false;
}

// Every Apply routine below finds its row.
static_assert(HasRow(AnsiArtistCode) && HasRow(ProgrammerCode) && HasRow(CourierCode) &&
              HasRow(DistSiteCode) && HasRow(VgaArtistCode));

const Position* PositionChosenBy(char key) {
    for (const Position& position : Positions)
        if (position.MenuKey == key) return &position;
    return nullptr;
}

const CrunchedScreen* FormScreenOf(std::uint16_t number) {
    const Position* position = PositionNumbered(number);
    return position ? position->FormScreen : nullptr;
}

// One application: the form screen, the position's form over it, then the
// run of the form, the acronym and the file.
void Apply(const Position& position) {
    ShowFormScreen(position.Code);
    FillCallerNames(position.Code);
    DefinePositionForm(position.Code);
    CompleteApplication(PositionOfCode(position.Code)->Stem);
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

void RunMenuChoice(char choice) {
    const Position* position = PositionChosenBy(choice);
    if (!position) return;
    ShowScreenAndWait(position->Code);
    Apply(*position);
}

void RunMenu() {
    do {
        ClearScreen();
        SetCursorKind(HiddenCursor);
        DrawScreen(MenuScreen);
        WriteMenuPrompt();
        SetTextColor(3);
        MenuChoice = UpperCase(ReadWholeKey());
        EchoKey(MenuChoice);
        RunMenuChoice(MenuChoice);
    } while (MenuChoice != 'Q');
}

}  // namespace

const CrunchedScreen* InfoScreenOf(std::uint16_t screenNumber) {
    if (screenNumber == ClosingScreenNumber) return &ClosingScreen;
    const Position* position = PositionNumbered(screenNumber);
    return position ? position->RequirementsScreen : nullptr;
}

std::uint8_t PositionCodeChosenBy(char key) {
    const Position* position = PositionChosenBy(key);
    return position ? position->Code : 0;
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

void ShowFormScreen(std::uint16_t screenNumber) { ClearAndDraw(FormScreenOf(screenNumber)); }

void ApplyAnsi() { Apply(*PositionNumbered(AnsiArtistCode)); }
void ApplyProgrammer() { Apply(*PositionNumbered(ProgrammerCode)); }
void ApplyCourier() { Apply(*PositionNumbered(CourierCode)); }
void ApplyDistSite() { Apply(*PositionNumbered(DistSiteCode)); }
void ApplyVga() { Apply(*PositionNumbered(VgaArtistCode)); }

void RunApplicationGenerator() {
    StartSubsystems();
    SetTextMode(ColourTextMode);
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
