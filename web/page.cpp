// The program's side of the page: each call goes to the host object the
// loader hands the module (Module.host in web/loader.js).
#include "web/page.h"

#include <emscripten.h>

#include "pc/pc.h"

// clang-format off
EM_JS(void, PageShowFrameJs, (const std::uint8_t* cells, int size, int column, int row, int startLine, int off), {
    Module.host.frame(HEAPU8.subarray(cells, cells + size), column, row, startLine, off !== 0);
});

// The whole array the host returns is copied to bytes, with no check against room here, so the
// host must keep to room.
EM_JS(int, PageTakeInputJs, (std::uint8_t* bytes, int room), {
    const input = Module.host.takeInput(room);
    HEAPU8.set(input, bytes);
    return input.length;
});

// The C++ caller stays suspended until the host's promise settles, while the browser goes on
// handling events.
EM_ASYNC_JS(void, PageWaitJs, (int milliseconds, int wantInput), {
    await Module.host.wait(milliseconds, wantInput !== 0);
});

EM_JS(void, PageBellJs, (unsigned hertz, unsigned milliseconds), {
    Module.host.bell(hertz, milliseconds);
});

// slice copies the bytes out of the heap, because CloseRecordFile drops its buffer right after
// this call.
EM_JS(void, PageOfferFileJs, (const char* name, const std::uint8_t* bytes, int size), {
    Module.host.offerFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});
// clang-format on

void PageShowFrame(const std::uint8_t* cells, int column, int row, int startLine, bool off) {
    // The pointer carries no length, so cells must hold a full screen: 25 rows of 80 two-byte
    // cells, 4000 bytes.
    PageShowFrameJs(cells, PcScreenRows * RowBytes, column, row, startLine, off ? 1 : 0);
}
int PageTakeInput(std::uint8_t* bytes, int room) { return PageTakeInputJs(bytes, room); }
// A negative time passes through unchanged for the host to read as no limit.
void PageWaitForInput(int milliseconds, bool wantInput) { PageWaitJs(milliseconds, wantInput ? 1 : 0); }
void PageBell(unsigned hertz, unsigned milliseconds) { PageBellJs(hertz, milliseconds); }
void PageOfferFile(const char* name, const std::uint8_t* bytes, int size) { PageOfferFileJs(name, bytes, size); }
