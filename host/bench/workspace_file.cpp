// The workspace file's container: written line by line from the streams in
// name order; read by a cursor over the bytes that takes one line or one
// counted run of bytes at a time and checks every count against what is left
// before it takes anything.
#include "host/bench/workspace_file.h"

#include <charconv>
#include <optional>

#include "platform/file_io.h"
#include "platform/text.h"

namespace pulsebook {

namespace {

constexpr std::string_view kStreamTag = "STREAM ";
constexpr std::string_view kEndLine = "END";
// A length has at most this many digits: more could not fit any file we read.
constexpr std::size_t kMaxLengthDigits = 12;

// Why a name cannot stand in the container, or empty when it can.
std::string NameProblem(std::string_view name) {
    if (name.empty()) return "a stream without a name";
    if (name.size() > kMaxStreamNameBytes) return "a stream name longer than 255 bytes";
    if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return "a line break or NUL in a stream name";
    // Names cross to the host as UTF-16: only text that converts back unchanged.
    if (Narrow(Widen(name)) != name) return "a stream name that is not UTF-8 text";
    return {};
}

class CCursor {
public:
    explicit CCursor(std::string_view bytes) : rest_(bytes) {}

    // The next line without its "\n" (and a "\r" before it); nothing when no
    // "\n" is left.
    std::optional<std::string_view> Line() {
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }
    // The next `count` bytes; nothing when fewer are left.
    std::optional<std::string_view> Take(std::size_t count) {
        if (count > rest_.size()) return std::nullopt;
        std::string_view run = rest_.substr(0, count);
        rest_.remove_prefix(count);
        return run;
    }
    bool AtEnd() const { return rest_.empty(); }
    std::size_t Left() const { return rest_.size(); }

private:
    std::string_view rest_;
};

std::optional<std::size_t> ParseLength(std::string_view digits) {
    if (digits.empty() || digits.size() > kMaxLengthDigits) return std::nullopt;
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

Result<std::string> EncodeWorkspaceFile(const WorkspaceStreams& streams) {
    if (streams.size() > kMaxWorkspaceStreams)
        return MakeError("more than " + std::to_string(kMaxWorkspaceStreams) + " streams");
    std::string out = kWorkspaceFileHeader;
    out += '\n';
    for (const auto& [wide, bytes] : streams) {
        const std::string name = Narrow(wide);
        std::string problem = NameProblem(name);
        // A name that is no text (a lone surrogate) would come back as another name.
        if (problem.empty() && Widen(name) != wide) problem = "a stream name that is not UTF-16 text";
        if (!problem.empty()) return MakeError(std::move(problem));
        out.append(kStreamTag).append(std::to_string(bytes.size())).append(" ").append(name).append("\n");
        out.append(bytes).append("\n");
    }
    out.append(kEndLine).append("\n");
    return out;
}

Result<WorkspaceStreams> DecodeWorkspaceFile(std::string_view bytes) {
    CCursor in(bytes);
    WorkspaceStreams streams;
    auto fail = [](std::string why) -> Result<WorkspaceStreams> { return MakeError(std::move(why)); };
    const auto header = in.Line();
    if (!header || *header != kWorkspaceFileHeader) return fail("not a Pulsebook workspace file");
    for (;;) {
        const auto line = in.Line();
        if (!line) return fail("the file ends before its END line");
        if (*line == kEndLine) break;
        if (line->substr(0, kStreamTag.size()) != kStreamTag) return fail("STREAM or END expected");
        const std::string_view fields = line->substr(kStreamTag.size());
        const std::size_t space = fields.find(' ');
        if (space == std::string_view::npos) return fail("a STREAM line without a name");
        const auto length = ParseLength(fields.substr(0, space));
        if (!length) return fail("a stream length that is not a number");
        const std::string_view name = fields.substr(space + 1);
        if (std::string problem = NameProblem(name); !problem.empty()) return fail(problem);
        if (streams.size() == kMaxWorkspaceStreams)
            return fail("more than " + std::to_string(kMaxWorkspaceStreams) + " streams");
        // Checked against what is left before a byte of it is copied.
        if (*length > in.Left()) return fail("stream \"" + std::string(name) + "\" runs past the end of the file");
        const std::string_view data = *in.Take(*length);
        const auto end = in.Take(1);
        if (!end || *end != "\n") return fail("stream \"" + std::string(name) + "\" is not as long as its line says");
        if (!streams.emplace(Widen(name), std::string(data)).second)
            return fail("a second stream named \"" + std::string(name) + "\"");
    }
    if (!in.AtEnd()) return fail("bytes after the END line");
    return streams;
}

Result<WorkspaceStreams> ReadWorkspaceFile(const std::string& path) {
    const Result<std::string> bytes = ReadWholeFile(path);
    if (!bytes) return Unexpected(bytes.error());
    Result<WorkspaceStreams> streams = DecodeWorkspaceFile(*bytes);
    if (!streams) return MakeError(path + ": " + streams.error().message);
    return streams;
}

Result<void> WriteWorkspaceFile(const std::string& path, const WorkspaceStreams& streams) {
    const Result<std::string> bytes = EncodeWorkspaceFile(streams);
    if (!bytes) return MakeError(path + ": " + bytes.error().message);
    return WriteFileAtomic(path, *bytes);
}

}  // namespace pulsebook
