// Arbitrary bytes as the plain mode's standard input, read in pieces of
// the size the first byte picks: no line holds a line end or passes the
// limit, nothing is made up, and every line goes through each picture of
// the forms to a stored value that fits or a refusal that names a place in
// the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/plainlines.h"
#include "app/plainwords.h"
#include "record/layout.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckAgainstEveryPicture(const std::string& text) {
    TypedLine line;
    for (unsigned char c : text) line.push_back(c % 7 == 0 ? NotInCodePage : c);
    for (const PositionLayout& position : PositionLayouts)
        for (const FormFieldLayout& field : position.Fields) {
            LineEntry entry = EnterLine(field.Picture, line);
            if (entry.Taken) {
                Require(entry.Stored.size() == entry.Filled && entry.Filled <= entry.Places);
                PartFilledWords(field.Picture, entry);
            } else {
                Require(entry.TooLong ? entry.Filled > entry.Places : entry.RefusedAt < line.size());
                Require(!RefusalWords(field.Picture, line, entry).empty());
            }
        }
}

void Check(const PlainLine& line, std::size_t& taken) {
    if (line.TooLong) {
        Require(line.Text.empty());
        return;
    }
    Require(line.Text.size() <= PlainLineLimit);
    Require(line.Text.find('\n') == std::string::npos);
    taken += line.Text.size();
    CheckAgainstEveryPicture(line.Text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t piece = data[0] % 64 + 1;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    PlainLines lines;
    std::size_t taken = 0;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        lines.Append(input.substr(at, piece));
        while (std::optional<PlainLine> line = lines.Take()) Check(*line, taken);
    }
    while (std::optional<PlainLine> line = lines.TakeLast()) Check(*line, taken);
    Require(taken <= input.size());
    return 0;
}
