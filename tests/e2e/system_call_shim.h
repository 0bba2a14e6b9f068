// The program run with the system-call shim of tests/preload in front of it.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/terminal_session.h"

namespace e2e {

// settings: the shim's variables, as tests/preload/system_calls.cpp names them.
inline SessionOptions WithShim(SessionOptions options, std::vector<std::pair<std::string, std::string>> settings) {
    options.Environment.emplace_back("LD_PRELOAD", SYSTEM_CALL_SHIM);
    // A sanitized program wants its runtime first; the shim does not mind.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string sanitizer = asan ? std::string(asan) + ":" : std::string();
    options.Environment.emplace_back("ASAN_OPTIONS", sanitizer + "verify_asan_link_order=0");
    for (auto& setting : settings) options.Environment.push_back(std::move(setting));
    return options;
}

}  // namespace e2e
