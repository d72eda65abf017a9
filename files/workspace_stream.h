#pragma once
// The streams the component keeps in the host's workspace storage: a 12-byte
// header of three 32-bit little-endian numbers (a tag nobody reads, the format
// number, the length of the text) followed by the text. The component writes
// "KDXBldrStream" (its workbook's path); the host's stimulus controller leaves
// "KVStimCtrl" (a scenario text) for it to read once.
#include <cstdint>
#include <string>
#include <string_view>

namespace pulsebook {

inline constexpr const char16_t* kWorkbookStreamName = u"KDXBldrStream";
inline constexpr const char16_t* kScenarioStreamName = u"KVStimCtrl";

inline constexpr size_t kStreamHeaderSize = 12;
inline constexpr uint32_t kStreamFormat = 65000;
// The first header field: a reader never looks at it, so it only tells a
// person reading the bytes how long the header is.
inline constexpr uint32_t kStreamTag = kStreamHeaderSize;

// The header and `text`.
std::string EncodeWorkspaceStream(std::string_view text);

// The text of a stream as a reader takes it. A format number outside
// 60001..69999 means no text. The text is never longer than what follows the
// header: a length past the end takes what is there, a header cut short gives
// no text. A text ends at its first NUL byte, as the host's text does.
std::string DecodeWorkspaceStream(std::string_view bytes);

}  // namespace pulsebook
