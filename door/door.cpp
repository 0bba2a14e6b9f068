// The door's choice, its drop file and its line.
#include "door/door.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "terminal/sequences.h"

namespace {

bool Chosen = false;
DoorLine Line;
TerminalKind Kind;

bool IsSocket(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

bool ReadChosenDropFile(const DoorChoice& choice, DropFile& drop, std::string& error) {
    drop = DropFile{};
    if (!choice.DropFilePath) return true;
    const std::string& path = *choice.DropFilePath;
    if (!LoadDropFile(path, drop, error)) return false;
    if (drop.Handle && fcntl(*drop.Handle, F_GETFD) < 0) {
        error = path + ": line 2 (the connection's handle) names " + std::to_string(*drop.Handle) +
                ", which is not open";
        return false;
    }
    return true;
}

void ChooseDoor(const DoorChoice& choice, const DropFile& drop, const TerminalOverrides& overrides) {
    Chosen = choice.On;
    Line = DoorLine{};
    if (drop.Handle) Line.InputFd = Line.OutputFd = *drop.Handle;
    else Line.InputFd = STDIN_FILENO, Line.OutputFd = STDOUT_FILENO;
    Line.Framed = choice.Telnet && IsSocket(Line.InputFd);
    Kind = TerminalKind{};
    Kind.BoardTerminal = true;
    Kind.Characters = overrides.Characters.value_or(Charset::Cp437);
    Kind.TrueColour = overrides.TrueColour.value_or(false);
}

void TurnAwayCallerWithoutAnsi() {
    static constexpr char Told[] = "Sorry: this door needs a terminal that shows ANSI graphics.\r\n";
    std::signal(SIGPIPE, SIG_IGN);
    for (std::size_t sent = 0; sent < sizeof Told - 1;) {
        ssize_t n = write(Line.OutputFd, Told + sent, sizeof Told - 1 - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::fputs("appgen: the drop file says the caller's terminal shows no ANSI\n", stderr);
}

unsigned IdleLimitWithinTimeLeft(unsigned idleSeconds, std::optional<int> minutesLeft) {
    if (!minutesLeft || *minutesLeft <= 0) return idleSeconds;
    constexpr unsigned long long SecondsAMinute = 60;
    unsigned long long seconds = static_cast<unsigned long long>(*minutesLeft) * SecondsAMinute;
    auto left = static_cast<unsigned>(std::min<unsigned long long>(seconds, std::numeric_limits<unsigned>::max()));
    return idleSeconds == 0 ? left : std::min(idleSeconds, left);
}

bool DoorChosen() { return Chosen; }

DoorLine& ChosenDoorLine() { return Line; }

const TerminalKind& DoorTerminalKind() { return Kind; }

std::string DoorOpening() {
    std::string opening;
    if (Line.Framed) opening = OpenTelnet(Line.Decoder);
    return opening + std::string(sequence::SizeQuestion);
}

std::size_t UnframeDoorInput(DoorLine& line, std::uint8_t* bytes, std::size_t size, std::string& replies) {
    if (!line.Framed) return size;
    // Unframing never makes more bytes than it reads, so it may write in place.
    return UnframeTelnet(line.Decoder, bytes, size, bytes, replies);
}

std::string FrameDoorOutput(const DoorLine& line, std::string output) {
    return line.Framed ? FrameForTelnet(output, line.Decoder.Ours[Telnet::Binary] == OptionState::On) : output;
}

bool TakeToldSize(DoorLine& line, int& columns, int& rows) {
    if (!line.Decoder.SizeChanged) return false;
    line.Decoder.SizeChanged = false;
    columns = line.Decoder.Columns;
    rows = line.Decoder.Rows;
    return true;
}
