#pragma once
// A generator's independent items (rows, triggers) written in parts of
// kItemsPerPart that the writer may make side by side (WriteParts). Each part
// formats its lines into its own CLineBuffer. What a generator numbers or
// collects as it goes is worked out before, in order: a part is written
// twice by writers that place text, and must write the same text each time.
#include <cstddef>
#include <functional>

#include "core/text_io.h"

namespace pulsebook {

// Items per part: a table smaller than this is written in one part.
inline constexpr size_t kItemsPerPart = 2048;

// write(first, last, lines) writes items [first, last) into `lines`; the
// items [0, count) come out in order, as one write(0, count, ...) would.
using ItemRangeWriter = std::function<void(size_t first, size_t last, CLineBuffer& lines)>;
void WriteItemsInParts(CTextWriter& out, size_t count, const ItemRangeWriter& write);

}  // namespace pulsebook
