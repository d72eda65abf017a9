// The workspace streams' header: written and read byte by byte in
// little-endian order, whatever the machine's own order is.
#include "files/workspace_stream.h"

#include <algorithm>
#include <limits>

namespace pulsebook {

namespace {

constexpr uint32_t kLowestFormat = 60000;  // accepted numbers lie strictly between these
constexpr uint32_t kHighestFormat = 70000;

void PutNumber(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t NumberAt(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

}  // namespace

std::string EncodeWorkspaceStream(std::string_view text) {
    // The length field cannot say more; a longer text is cut to what it says.
    text = text.substr(0, std::min<size_t>(text.size(), std::numeric_limits<uint32_t>::max()));
    std::string out;
    out.reserve(kStreamHeaderSize + text.size());
    PutNumber(out, kStreamTag);
    PutNumber(out, kStreamFormat);
    PutNumber(out, static_cast<uint32_t>(text.size()));
    out.append(text);
    return out;
}

std::string DecodeWorkspaceStream(std::string_view bytes) {
    if (bytes.size() < kStreamHeaderSize) return {};
    const uint32_t format = NumberAt(bytes, 4);
    if (format <= kLowestFormat || format >= kHighestFormat) return {};
    const std::string_view data = bytes.substr(kStreamHeaderSize);
    std::string_view text = data.substr(0, std::min<size_t>(NumberAt(bytes, 8), data.size()));
    text = text.substr(0, text.find('\0'));
    return std::string(text);
}

}  // namespace pulsebook
