// The stand-in heap: real allocations, counted against a limit.
#include "pc/heap.h"

#include <cstdlib>

namespace {
std::uint32_t Limit = DefaultHeapLimit;
std::uint32_t Used = 0;
}  // namespace

void SetHeapLimit(std::uint32_t bytes) {
    Limit = bytes;
    Used = 0;
}

std::uint32_t HeapFree() { return Used < Limit ? Limit - Used : 0; }

void* HeapAllocate(std::uint32_t size) {
    if (size > HeapFree()) return nullptr;
    void* block = std::calloc(1, size == 0 ? 1 : size);
    if (block) Used += size;
    return block;
}

void HeapRelease(void* block, std::uint32_t size) {
    if (!block) return;
    std::free(block);
    Used = size <= Used ? Used - size : 0;
}
