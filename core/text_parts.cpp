// Items written in parts: the count is cut into pieces of kItemsPerPart and
// each piece is one part of the writer's WriteParts, with a line buffer of
// its own flushed at its end.
#include "core/text_parts.h"

#include <algorithm>

namespace pulsebook {

void WriteItemsInParts(CTextWriter& out, size_t count, const ItemRangeWriter& write) {
    if (count == 0) return;
    const size_t parts = (count + kItemsPerPart - 1) / kItemsPerPart;
    out.WriteParts(parts, [&](size_t part, CTextWriter& partOut) {
        CLineBuffer lines(partOut);
        const size_t first = part * kItemsPerPart;
        write(first, std::min(count, first + kItemsPerPart), lines);
        lines.Flush();
    });
}

}  // namespace pulsebook
