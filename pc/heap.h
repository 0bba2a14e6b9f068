// The stand-in for the PC's heap: blocks allocated under a limit, so that
// running out of memory can be made to happen.
#pragma once

#include <cstdint>

constexpr std::uint32_t DefaultHeapLimit = 256 * 1024;

// The heap's state: its limit and what is counted as used under it.
struct HeapState {
    std::uint32_t Limit = DefaultHeapLimit;
    std::uint32_t Used = 0;
};
HeapState& Heap();
std::uint32_t HeapFree();
void* HeapAllocate(std::uint32_t size);  // null beyond the limit
void HeapRelease(void* block, std::uint32_t size);
