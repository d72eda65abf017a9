#pragma once
// CPacketFile: a packet file held open by an Asynch row, read one packet per
// fire and wrapping to its start after the last packet.
//
// The file is a text file read line by line, at most kMaxRead characters per
// read (a longer line comes out as several lines); a line ends at a line feed
// or a carriage return and line feed, which are dropped. A packet is a run of
// consecutive data lines; every other line is a separator: an empty line, a
// comment ("//"), and the waits ("wait ", "rand ") that only the injection
// process acts on. A packet holds at most kMaxFileBytes (platform/file_io.h):
// a file that runs on without a separator goes on in the next packet.
//
// The object owns the open file: it is closed when the object goes.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace pulsebook {

class CPacketFile {
public:
    static constexpr size_t kMaxRead = 1024;

    // The file opened for reading at its start; the file layer's reason when
    // it cannot be opened or is not a regular file.
    static Result<std::unique_ptr<CPacketFile>> Open(const std::string& path);

    CPacketFile(const CPacketFile&) = delete;
    CPacketFile& operator=(const CPacketFile&) = delete;

    const std::string& Path() const { return path_; }

    // The data lines of the next packet, continuing where the last one stopped.
    // The separator that ends a packet is consumed; the end of the file ends a
    // packet too, and the file then starts over at its first line. A search
    // that runs off the end without finding a data line starts over and sends
    // the file's first packet. Empty when the file holds no data line at all.
    std::vector<std::string> NextPacket();

    // One read of at most kMaxRead characters without its line end; false at
    // the end of the file. A line of exactly kMaxRead characters takes its line
    // end with it, so it is not followed by an empty line it never had.
    bool ReadLine(std::string& line);
    bool AtEnd();
    void Rewind();

    static bool IsSeparator(std::string_view line);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    CPacketFile(std::string path, std::FILE* file);
    // The character `ahead` places from the reading position, or EOF.
    int Peek(size_t ahead = 0);
    int Get();
    bool Fill(size_t need);

    std::string path_;
    std::unique_ptr<std::FILE, Closer> file_;
    std::string buffer_;
    size_t pos_ = 0;  // reading position in buffer_
    bool eof_ = false;
};

}  // namespace pulsebook
