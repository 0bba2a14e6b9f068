// Arbitrary bytes as an application file for the reader, under every name
// kind (an application's, another position's, a lowercase one, one with
// control and non-UTF-8 bytes): its findings, the text view in each of the
// terminals' character sets, the JSON line and the CSV row. Nothing may read outside the bytes,
// and no output may carry a control byte where the format forbids it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reader/examine.h"
#include "reader/views.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

const char* const Names[] = {"ORZACODE.ZED", "orzaansi.x", "dir/ORZA-VGA.", "ORZA\x1b[2J\n\xff.\x80"};

// A line of text for a terminal: only its last byte is a line break, and
// no other byte below the blank or DEL.
void RequireTerminalSafe(const std::string& text) {
    for (char ch : text) {
        auto byte = static_cast<unsigned char>(ch);
        Require(byte == '\n' || (byte >= 0x20 && byte != 0x7F));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TerminalGlyphs utf8 = GlyphsFor(Charset::Utf8);
    static const TerminalGlyphs cp437 = GlyphsFor(Charset::Cp437);
    static const TerminalGlyphs latin1 = GlyphsFor(Charset::Latin1);
    static const TerminalGlyphs ascii = GlyphsFor(Charset::Ascii);
    const char* name = Names[size % std::size(Names)];
    FileContents file{std::span<const std::uint8_t>(data, std::min(size, ApplicationFileSize)), size};

    std::vector<Finding> findings = Examine(name, file);
    std::string out;
    for (const Finding& finding : findings) {
        Require(finding.Offset <= std::max(size, ApplicationFileSize));
        AppendFinding(out, name, finding, utf8);
    }
    RequireTerminalSafe(out);
    Require(AnyDamage(findings) || (size == ApplicationFileSize && data[ApplicationSlotOffset] != 0));

    for (const TerminalGlyphs* glyphs : {&utf8, &cp437, &latin1, &ascii}) {
        out.clear();
        AppendTextView(out, name, file, *glyphs);
        RequireTerminalSafe(out);
        if (glyphs == &ascii)
            for (char ch : out) Require(static_cast<unsigned char>(ch) < 0x80);
    }

    out.clear();
    AppendJsonLine(out, name, file);
    Require(!out.empty() && out.back() == '\n' && out.find('\n') == out.size() - 1);
    for (char ch : out) Require(static_cast<unsigned char>(ch) >= 0x20 || ch == '\n');

    out.clear();
    AppendCsvRow(out, name, file);
    Require(out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0);
    return 0;
}
