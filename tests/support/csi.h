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

// The characters sent while DEC's line-drawing set was in (ESC ( 0 until
// ESC ( B), the control sequences left out.
inline std::string SentInLineDrawing(const std::string& sent) {
    std::string found;
    bool lineDrawing = false;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] == '\x1b' && i + 2 < sent.size() && sent[i + 1] == '(') {
            lineDrawing = sent[i + 2] == '0';
            i += 2;
        } else if (sent[i] == '\x1b' && i + 1 < sent.size() && sent[i + 1] == '[') {
            for (i += 2; i < sent.size() && !(sent[i] >= '@' && sent[i] <= '~'); ++i) {
            }
        } else if (lineDrawing && static_cast<unsigned char>(sent[i]) >= ' ') {
            found += sent[i];
        }
    }
    return found;
}
