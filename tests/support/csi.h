// The control sequences (ESC [ parameters final) in what a program sent,
// for tests that check which ones it sends. Parameters are digits, ';' and
// '?'; the final byte is one of @ to ~.
#pragma once

#include <string>
#include <cctype>
#include <vector>

struct CsiSequence {
    std::string Parameters;
    char Final;
};

inline std::vector<CsiSequence> CsiSequences(const std::string& sent) {
    std::vector<CsiSequence> found;
    for (std::size_t at = sent.find("\x1b["); at != std::string::npos; at = sent.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < sent.size() && (std::isdigit(static_cast<unsigned char>(sent[end])) || sent[end] == ';' ||
                                     sent[end] == '?'))
            ++end;
        if (end < sent.size() && sent[end] >= '@' && sent[end] <= '~')
            found.push_back({sent.substr(at + 2, end - at - 2), sent[end]});
    }
    return found;
}
