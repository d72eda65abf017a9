#pragma once
// The workspace file of our hosts: every named stream of a workspace's storage
// (what CBenchHost::Streams holds) in one file, so that a host can save its
// workspace and open it again. The container is a header line, then per
// stream a line with its byte length and name and the bytes themselves, then
// an end line:
//
//   PULSEBOOK WORKSPACE 1\n
//   STREAM <length> <name>\n        <length>: decimal digits, no sign
//   <length bytes>\n                the stream as stored, any bytes
//   ...                             one STREAM per stream, in name order
//   END\n
//
// A name is UTF-8 text of 1..kMaxStreamNameBytes bytes without a line break
// or NUL; no two streams have the same name. The header and STREAM lines may
// also end in "\r\n". Nothing follows END.
//
// The reader takes hostile input: it never reads past the end of the data,
// refuses a length larger than what is left before allocating anything for
// it, and holds at most kMaxWorkspaceStreams streams; a file it refuses
// changes nothing, and it says why.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace pulsebook {

using WorkspaceStreams = std::map<std::u16string, std::string>;

inline constexpr const char* kWorkspaceFileHeader = "PULSEBOOK WORKSPACE 1";
inline constexpr std::size_t kMaxWorkspaceStreams = 256;
inline constexpr std::size_t kMaxStreamNameBytes = 255;

// The container of `streams`; the reason it cannot be made when a name cannot
// be written (see above) or there are more than kMaxWorkspaceStreams.
Result<std::string> EncodeWorkspaceFile(const WorkspaceStreams& streams);

// The streams of a whole container; the reason for anything else.
Result<WorkspaceStreams> DecodeWorkspaceFile(std::string_view bytes);

// The container read from a file (a regular file of bounded size, platform/file_io.h),
// or written to one in one step; the reason of a failure starts with the path.
Result<WorkspaceStreams> ReadWorkspaceFile(const std::string& path);
Result<void> WriteWorkspaceFile(const std::string& path, const WorkspaceStreams& streams);

}  // namespace pulsebook
