// The stand-in heap: real allocations, counted against a limit.
#include "pc/heap.h"

#include <cstdlib>

namespace {
HeapState State;
}  // namespace

HeapState& Heap() { return State; }

// Limit can be lowered below Used through Heap(); the bare subtraction would then wrap.
std::uint32_t HeapFree() { return State.Used < State.Limit ? State.Limit - State.Used : 0; }

void* HeapAllocate(std::uint32_t size) {
    if (size > HeapFree()) return nullptr;
    // Size 0 still takes one real byte, so null means failure, but counts as 0.
    void* block = std::calloc(1, size == 0 ? 1 : size);
    if (block) State.Used += size;
    return block;
}

void HeapRelease(void* block, std::uint32_t size) {
    if (!block) return;
    std::free(block);
    // An oversized release stops at 0; wrapping would make HeapFree report nothing left.
    State.Used = size <= State.Used ? State.Used - size : 0;
}
