// Drawing a stored screen: always into the colour text memory from row 2,
// column 1, so that row 1 stays free for the console prompts.
#include "app/screens.h"

#include "pc/pc.h"

namespace {

constexpr std::uint16_t SecondRowOffset = CellByteOffset(1, 2);

}  // namespace

void DrawScreen(const CrunchedScreen& screen) {
    ExpandScreen(screen.Data, ColourSegment, SecondRowOffset, screen.Length);
}
