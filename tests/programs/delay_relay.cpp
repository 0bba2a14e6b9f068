// A network's delay on the loopback, for the door's tests: takes one
// connection on 127.0.0.1 at the listening port, connects it to
// 127.0.0.1 at the target port, and passes each piece of bytes on the
// given milliseconds after it came, both ways, as a link with that one-way
// delay would (twice it is the round trip). The pieces keep their order
// and their bounds. It ends when both sides have closed, and after
// LifetimeSeconds in any case.
//
//     delay_relay LISTEN_PORT TARGET_PORT ONE_WAY_MS
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int LifetimeSeconds = 120;
constexpr int AcceptWaitSeconds = 60;

struct Piece {
    Clock::time_point Due;
    std::string Bytes;
};

// One direction: what was read from one side, waiting to be written to the other.
struct Direction {
    int From = -1, To = -1;
    std::deque<Piece> Waiting;
    bool Ended = false;   // From has closed
    bool Closed = false;  // and all it sent is passed on: To was shut for writing
};

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void NoDelay(int socket) {
    int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int AcceptOne(int port) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = Loopback(port);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0)
        return -1;
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, AcceptWaitSeconds * 1000) != 1) return -1;
    int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    return caller;
}

int ConnectTo(int port) {
    int target = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(port);
    if (target < 0 || connect(target, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    return target;
}

bool WriteAll(int socket, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Passes on what is due; a side that has ended and whose bytes are all
// passed on is closed for writing on the other side.
void PassOnDue(Direction& direction) {
    while (!direction.Waiting.empty() && direction.Waiting.front().Due <= Clock::now()) {
        if (!WriteAll(direction.To, direction.Waiting.front().Bytes)) direction.Ended = true, direction.Waiting.clear();
        else direction.Waiting.pop_front();
    }
    if (direction.Ended && direction.Waiting.empty() && !direction.Closed) {
        shutdown(direction.To, SHUT_WR);
        direction.Closed = true;
    }
}

void ReadPiece(Direction& direction, std::chrono::milliseconds delay) {
    char bytes[4096];
    ssize_t n = recv(direction.From, bytes, sizeof bytes, 0);
    if (n < 0 && errno == EINTR) return;
    if (n <= 0) {
        direction.Ended = true;
        return;
    }
    direction.Waiting.push_back({Clock::now() + delay, std::string(bytes, static_cast<std::size_t>(n))});
}

// Until the next piece is due, or a while when none waits.
int WaitLength(const Direction directions[2], Clock::time_point end) {
    Clock::time_point next = end;
    for (int i = 0; i < 2; ++i)
        if (!directions[i].Waiting.empty() && directions[i].Waiting.front().Due < next)
            next = directions[i].Waiting.front().Due;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left) + 1;
}

void Relay(int caller, int target, std::chrono::milliseconds delay) {
    Direction directions[2];
    directions[0].From = caller, directions[0].To = target;
    directions[1].From = target, directions[1].To = caller;
    Clock::time_point end = Clock::now() + std::chrono::seconds(LifetimeSeconds);
    while (Clock::now() < end && !(directions[0].Closed && directions[1].Closed)) {
        pollfd reading[2];
        // A side that has ended is left out: it would be readable for ever.
        for (int i = 0; i < 2; ++i) reading[i] = {directions[i].Ended ? -1 : directions[i].From, POLLIN, 0};
        if (poll(reading, 2, WaitLength(directions, end)) < 0 && errno != EINTR) return;
        for (int i = 0; i < 2; ++i)
            if (reading[i].revents & (POLLIN | POLLHUP | POLLERR)) ReadPiece(directions[i], delay);
        for (Direction& direction : directions) PassOnDue(direction);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fputs("usage: delay_relay LISTEN_PORT TARGET_PORT ONE_WAY_MS\n", stderr);
        return 2;
    }
    int listenPort = std::atoi(argv[1]), targetPort = std::atoi(argv[2]);
    std::chrono::milliseconds delay(std::atoi(argv[3]));
    int caller = AcceptOne(listenPort);
    if (caller < 0) {
        std::perror("delay_relay: no caller");
        return 1;
    }
    int target = ConnectTo(targetPort);
    if (target < 0) {
        std::perror("delay_relay: cannot reach the target");
        return 1;
    }
    NoDelay(caller);
    NoDelay(target);
    Relay(caller, target, delay);
    close(caller);
    close(target);
    return 0;
}
