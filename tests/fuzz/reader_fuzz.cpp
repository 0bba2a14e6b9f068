// Arbitrary bytes as an application file for the reader, under every name
// kind (an application's, another position's, a lowercase one, one with
// control and non-UTF-8 bytes): its findings, the text view in each of the
// terminals' character sets, the JSON line and the CSV row. Nothing may read outside the bytes,
// and no output may carry a control byte where the format forbids it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reader/examine.h"
#include "reader/views.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

const char* const Names[] = {"ORZACODE.ZED", "orzaansi.x", "dir/ORZA-VGA.", "ORZA\x1b[2J\n\xff.\x80"};

// Text that a terminal shows without acting on it: no control byte but the
// ones allowed, no DEL, and in UTF-8 no C1 control (0xC2 0x80 to 0xC2 0x9F).
void RequireNoControls(const std::string& text, bool utf8, std::string_view allowed = "\n") {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        Require(byte >= 0x20 || allowed.find(text[i]) != std::string_view::npos);
        Require(byte != 0x7F);
        if (utf8 && byte == 0xC2 && i + 1 < text.size()) Require(static_cast<unsigned char>(text[i + 1]) >= 0xA0);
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
    RequireNoControls(out, true);
    Require(AnyDamage(findings) || (size == ApplicationFileSize && data[ApplicationSlotOffset] != 0));

    for (const TerminalGlyphs* glyphs : {&utf8, &cp437, &latin1, &ascii}) {
        out.clear();
        AppendTextView(out, name, file, *glyphs);
        RequireNoControls(out, glyphs->Utf8);
        if (glyphs == &ascii)
            for (char ch : out) Require(static_cast<unsigned char>(ch) < 0x80);
    }

    out.clear();
    AppendJsonLine(out, name, file);
    Require(!out.empty() && out.back() == '\n' && out.find('\n') == out.size() - 1);
    RequireNoControls(out, true);

    out.clear();
    AppendCsvRow(out, name, file, CsvCells::Guarded);
    AppendCsvRow(out, name, file, CsvCells::Raw);
    Require(out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0);
    RequireNoControls(out, true, "\r\n\t");
    return 0;
}
