// Packet files of the Asynch sheet: a small buffered reader over an open file
// that gives text-mode lines (CR LF and LF both end a line), cut at kMaxRead
// characters, and the packet walk with its wrap to the start of the file.
// The file is opened through the file layer, which takes regular files only.
#include "sheets/asynch/packet_file.h"

#include "platform/file_io.h"

namespace pulsebook {

namespace {
constexpr size_t kChunk = 64 * 1024;

bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }
}  // namespace

Result<std::unique_ptr<CPacketFile>> CPacketFile::Open(const std::string& path) {
    // A folder, a FIFO or a device is no packet file: one never reads, one
    // waits for a writer, one never ends.
    Result<std::FILE*> f = OpenRegularFile(path);
    if (!f) return Unexpected(std::move(f).error());
    return std::unique_ptr<CPacketFile>(new CPacketFile(path, *f));
}

CPacketFile::CPacketFile(std::string path, std::FILE* file) : path_(std::move(path)), file_(file) {}

bool CPacketFile::IsSeparator(std::string_view line) {
    return line.empty() || StartsWith(line, "//") || StartsWith(line, "wait ") || StartsWith(line, "rand ");
}

bool CPacketFile::Fill(size_t need) {
    while (buffer_.size() - pos_ < need && !eof_) {
        buffer_.erase(0, pos_);
        pos_ = 0;
        const size_t old = buffer_.size();
        buffer_.resize(old + kChunk);
        const size_t got = std::fread(buffer_.data() + old, 1, kChunk, file_.get());
        buffer_.resize(old + got);
        if (got == 0) eof_ = true;  // the end, or a read error: nothing more comes either way
    }
    return buffer_.size() - pos_ >= need;
}

int CPacketFile::Peek(size_t ahead) {
    if (!Fill(ahead + 1)) return EOF;
    return static_cast<unsigned char>(buffer_[pos_ + ahead]);
}

int CPacketFile::Get() {
    const int c = Peek();
    if (c != EOF) ++pos_;
    return c;
}

bool CPacketFile::AtEnd() { return Peek() == EOF; }

void CPacketFile::Rewind() {
    std::rewind(file_.get());
    buffer_.clear();
    pos_ = 0;
    eof_ = false;
}

bool CPacketFile::ReadLine(std::string& line) {
    line.clear();
    if (AtEnd()) return false;
    for (;;) {
        const int c = Get();
        if (c == EOF || c == '\n') return true;
        if (c == '\r' && Peek() == '\n') {
            Get();
            return true;
        }
        line.push_back(static_cast<char>(c));
        if (line.size() == kMaxRead) {
            if (Peek() == '\n') {
                Get();
            } else if (Peek() == '\r' && Peek(1) == '\n') {
                Get();
                Get();
            }
            return true;
        }
    }
}

std::vector<std::string> CPacketFile::NextPacket() {
    std::vector<std::string> packet;
    std::string line;
    // At most two searches: the rest of the file, then the file from its start.
    for (int pass = 0; pass < 2; ++pass) {
        bool found = false;
        while (ReadLine(line))
            if (!IsSeparator(line)) {
                found = true;
                break;
            }
        if (!found) {
            Rewind();
            continue;
        }
        size_t held = line.size();
        packet.push_back(line);
        while (held < kMaxFileBytes && ReadLine(line) && !IsSeparator(line)) {
            held += line.size();
            packet.push_back(line);
        }
        if (AtEnd()) Rewind();
        return packet;
    }
    return packet;
}

}  // namespace pulsebook
