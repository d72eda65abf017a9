// Packet files of the Asynch page, read against a plain model of the same
// rules: the bytes in text mode ("\r\n" read as "\n"), split at line feeds,
// each line cut into pieces of at most kMaxRead characters; packets are runs
// of data lines, walked with the wrap to the file's start.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_session.h"
#include "sheets/asynch/packet_file.h"

using namespace pulsebook;

namespace {

std::vector<std::string> ModelLines(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool ended = end != std::string::npos;
        if (!ended) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.empty()) lines.emplace_back();
        for (size_t at = 0; at < line.size(); at += CPacketFile::kMaxRead)
            lines.push_back(line.substr(at, CPacketFile::kMaxRead));
        start = end + 1;
    }
    return lines;
}

class CModelWalk {
public:
    explicit CModelWalk(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    std::vector<std::string> NextPacket() {
        for (int pass = 0; pass < 2; ++pass) {
            while (pos_ < lines_.size() && CPacketFile::IsSeparator(lines_[pos_])) ++pos_;
            if (pos_ == lines_.size()) {
                pos_ = 0;
                continue;
            }
            std::vector<std::string> packet;
            while (pos_ < lines_.size() && !CPacketFile::IsSeparator(lines_[pos_])) packet.push_back(lines_[pos_++]);
            if (pos_ < lines_.size()) ++pos_;  // the separator that ended it
            if (pos_ == lines_.size()) pos_ = 0;
            return packet;
        }
        return {};
    }

private:
    std::vector<std::string> lines_;
    size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::ScratchFile("packets.txt");
    fuzz::WriteScratch(path, data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> expected = ModelLines(bytes);

    auto opened = CPacketFile::Open(path);
    if (!opened) fuzz::Broken("a regular file does not open: " + opened.error().message);
    CPacketFile* file = opened->get();
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() <= expected.size() && file->ReadLine(line)) lines.push_back(line);
    if (lines != expected) fuzz::Broken("the lines read differ from the file's lines");
    if (!file->AtEnd() || file->ReadLine(line)) fuzz::Broken("a line is read after the end");

    file->Rewind();
    CModelWalk model(expected);
    // Enough fires to walk every packet and wrap round at least once.
    const size_t fires = expected.size() + 2;
    for (size_t i = 0; i < fires && i < 200; ++i)
        if (file->NextPacket() != model.NextPacket()) fuzz::Broken("packet " + std::to_string(i) + " differs");
    return 0;
}
