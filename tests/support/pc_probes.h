// What the unit tests look at inside the stand-in PC and the key decoder:
// the machine's counters, a heap limit set at will, and whether the decoder
// holds a part key. Read from the units' own state; the program needs none.
#pragma once

#include <cstdint>

#include "pc/heap.h"
#include "pc/pc.h"
#include "terminal/keydecode.h"

inline std::uint64_t VideoWriteCount() { return Activity().VideoWrites; }
inline std::uint64_t StatusPortReads() { return Activity().StatusPortReads; }
inline bool InterruptsDisabled() { return Activity().InterruptsDisabled; }
inline std::uint64_t GuardedWindows() { return Activity().GuardedWindows; }

// Also forgets what was counted as used.
inline void SetHeapLimit(std::uint32_t bytes) { Heap() = HeapState{.Limit = bytes}; }

inline bool DecoderWaiting(const KeyDecoder& decoder) { return DecoderWaitMs(decoder) >= 0; }
