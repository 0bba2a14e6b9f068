// Arbitrary crunched screens expanded at an arbitrary place of the colour
// text memory: the expander reads no byte past its count, and writes nothing
// before its destination nor into the other text memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/pc.h"
#include "screen/expand.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

std::uint16_t Word(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

// StartPc leaves every cell of both memories a blank in attribute 07h.
const std::uint8_t* BlankMemory() {
    static std::vector<std::uint8_t> blank;
    if (blank.empty())
        for (std::uint32_t i = 0; i < VideoMemorySize; i += 2) {
            blank.push_back(' ');
            blank.push_back(0x07);
        }
    return blank.data();
}

bool StillBlank(std::uint16_t segment, std::uint32_t length) {
    return std::memcmp(VideoMemory(segment), BlankMemory(), length) == 0;
}

}  // namespace

// The input: the destination offset (2 bytes, little-endian), the count
// (2 bytes), then the screen. A count past the screen's bytes is cut to them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t Header = 4;
    if (size <= Header) return 0;
    std::uint16_t offset = Word(data);
    std::size_t available = size - Header;
    std::uint16_t count = static_cast<std::uint16_t>(std::min<std::size_t>(Word(data + 2), available));
    // A buffer of the screen's own size, so that a read past the count is caught.
    std::vector<std::uint8_t> screen(data + Header, data + Header + std::max<std::size_t>(count, 1));

    StartPc(PcConfig{});
    ExpandScreen(screen.data(), ColourSegment, offset, count);

    Require(StillBlank(MonoSegment, VideoMemorySize));
    Require(StillBlank(ColourSegment, std::min<std::uint32_t>(offset, VideoMemorySize)));
    // Past the 32 KiB there is nothing: the stand-in drops such writes.
    Require(PeekVideo(ColourSegment, VideoMemorySize) == 0);
    Require(PeekVideo(ColourSegment, 0xFFFFFFFFu) == 0);
    return 0;
}
