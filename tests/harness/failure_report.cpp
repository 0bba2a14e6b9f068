// The failure report: a GoogleTest listener that, at the first failure of
// a test, prints every live session's screen and the tail of its output.
#include "tests/harness/failure_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

#include "tests/harness/terminal_session.h"

namespace e2e {

namespace {

// Keeps a list of the sessions now alive and, when an assertion fails, prints each one's screen
// and the escaped tail of its output. A session enters the list through SessionStarted, which on
// its first call also hooks the listener into GoogleTest, and leaves it through SessionEnded, so
// the stored pointers hold only between those two calls. The same failure state shortens later
// waits, and EscapedTail makes raw terminal bytes readable in a log.
constexpr std::size_t OutputShown = 4000;  // about a screenful of sequences

// A static inside a function is built on first use, so the list exists whenever a session
// registers.
std::vector<const TerminalSession*>& Live() {
    static std::vector<const TerminalSession*> sessions;
    return sessions;
}

class FailureReport : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { reported_.clear(); }
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed()) return;
        for (const TerminalSession* session : Live()) {
            if (std::find(reported_.begin(), reported_.end(), session) != reported_.end()) continue;
            reported_.push_back(session);
            std::cout << "--- the terminal at this failure: " << session->Dump()
                      << "--- what the program sent it (" << session->Output().size() << " bytes"
                      << (session->Output().size() > OutputShown ? ", the last of them" : "") << "):\n"
                      << EscapedTail(session->Output(), OutputShown) << "\n--- end of the terminal\n"
                      << std::flush;
        }
    }
    // A session reported once per test: later failures of the same test
    // add their own messages only.
    std::vector<const TerminalSession*> reported_;
};

}  // namespace

void SessionStarted(const TerminalSession& session) {
    // The initializer of a local static runs once, so the listener is appended a single time;
    // GoogleTest's listener list then owns it.
    static bool installed = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new FailureReport);
        return true;
    }();
    (void)installed;
    Live().push_back(&session);
}

void SessionEnded(const TerminalSession& session) {
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), &session), live.end());
}

Milliseconds WaitAfterFailure(Milliseconds timeout) {
    constexpr Milliseconds AfterFailure{1000};
    // Outside a running test there is no test info, and the timeout stays whole.
    bool failed = ::testing::UnitTest::GetInstance()->current_test_info() != nullptr && ::testing::Test::HasFailure();
    return failed ? std::min(timeout, AfterFailure) : timeout;
}

std::string EscapedTail(const std::string& bytes, std::size_t limit) {
    // With 5000 bytes and a limit of 4000 the text starts at byte 1000.
    std::size_t from = bytes.size() > limit ? bytes.size() - limit : 0;
    std::string text;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1B) text += "\\e";
        else if (byte == '\r') text += "\\r";
        else if (byte == '\n') text += "\\n\n";
        else if (byte == '\\') text += "\\\\";
        else if (byte >= 0x20 && byte < 0x7F) text += static_cast<char>(byte);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            text += hex;
        }
    }
    return text;
}

}  // namespace e2e
