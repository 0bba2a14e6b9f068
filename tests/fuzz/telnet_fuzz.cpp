// Arbitrary caller bytes through the door's telnet decoder, cut where the
// input's first bytes say: it never types more than it reads, cut or whole
// it types the same and answers the same, a NAWS size is never zero, and
// once the bytes are over a letter after an IAC-free end is itself; the
// same bytes framed as output hold no bare CR and every FFh doubled.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "door/telnet.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

struct Result {
    std::string Typed, Replies;
    int Columns, Rows;
};

Result Run(const std::uint8_t* data, std::size_t size, std::size_t piece) {
    TelnetDecoder decoder;
    OpenTelnet(decoder);
    Result result;
    std::vector<std::uint8_t> typed(piece);
    for (std::size_t at = 0; at < size; at += piece) {
        std::size_t length = size - at < piece ? size - at : piece;
        std::size_t n = UnframeTelnet(decoder, data + at, length, typed.data(), result.Replies);
        Require(n <= length);
        result.Typed.append(typed.begin(), typed.begin() + static_cast<std::ptrdiff_t>(n));
        Require(decoder.SubLength <= TelnetDecoder::SubRoom);
    }
    Require(decoder.Columns >= 0 && decoder.Rows >= 0 && (decoder.Columns == 0) == (decoder.Rows == 0));
    result.Columns = decoder.Columns;
    result.Rows = decoder.Rows;
    // Bytes that end any command, subnegotiation or CR's tail, then
    // a letter: it is typed.
    const std::uint8_t end[] = {0xFF, 0xF0, 0xFF, 0xF0, 0, 'z'};
    std::uint8_t out[sizeof end];
    std::string ignored;
    std::size_t n = UnframeTelnet(decoder, end, sizeof end, out, ignored);
    Require(n >= 1 && out[n - 1] == 'z');
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::size_t piece = data[0] % 7 + 1;
    Result whole = Run(data + 1, size - 1, size - 1);
    Result cut = Run(data + 1, size - 1, piece);
    Require(whole.Typed == cut.Typed && whole.Replies == cut.Replies);
    Require(whole.Columns == cut.Columns && whole.Rows == cut.Rows);
    // Every reply is a whole negotiation (IAC, a verb, an option) or the
    // answer to Are You There.
    std::string_view replies = whole.Replies;
    while (!replies.empty()) {
        if (replies.substr(0, AreYouThereAnswer.size()) == AreYouThereAnswer) {
            replies.remove_prefix(AreYouThereAnswer.size());
            continue;
        }
        Require(replies.size() >= 3);
        Require(static_cast<std::uint8_t>(replies[0]) == 0xFF && static_cast<std::uint8_t>(replies[1]) >= 0xFB);
        replies.remove_prefix(3);
    }
    // The same bytes as the door's output: without binary, no CR is bare,
    // and every FFh goes doubled.
    std::string_view output(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string framed = FrameForTelnet(output, false);
    for (std::size_t i = 0, from = 0; i < output.size(); ++i, ++from) {
        Require(framed[from] == output[i]);
        if (output[i] == '\xff') Require(framed[++from] == '\xff');
        if (output[i] == '\r') Require(from + 1 < framed.size() && (framed[from + 1] == '\n' || framed[from + 1] == '\0'));
        if (output[i] == '\r' && framed[from + 1] == '\0') ++from;
    }
    return 0;
}
