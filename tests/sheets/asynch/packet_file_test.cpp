// Packet files: line reads, separators, the packet walk and its wrap.
#include "sheets/asynch/packet_file.h"

#include <gtest/gtest.h>

#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

using Packet = std::vector<std::string>;

// Gives one packet per fire, all taken from a single open file, so the read position carries over
// from fire to fire and the wrap can be seen.
std::vector<Packet> Walk(const std::string& bytes, int fires) {
    test::CScratchDir dir;
    dir.Write("p.txt", bytes);
    auto file = CPacketFile::Open(dir.File("p.txt"));
    // A gtest ASSERT needs a void function, so a failed open is only recorded here; the loop's
    // test of file then prevents the dereference and the result is empty.
    EXPECT_TRUE(file) << test::Why(file);
    std::vector<Packet> out;
    for (int i = 0; file && i < fires; ++i) out.push_back((*file)->NextPacket());
    return out;
}

TEST(PacketFile, WalksPacketsInOrderAndWrapsToTheFirst) {
    // Exactly 1024 characters: were the line end left over for the next read, it would come back
    // as an empty line and split "Z" into a packet of its own.
    const std::string line1024(1024, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Packet> fires;
    } cases[] = {
        {"blank lines and comments separate",
         "A1\nA2\n\nB1\n// note\nC1\n",
         {{"A1", "A2"}, {"B1"}, {"C1"}, {"A1", "A2"}}},
        {"waits separate and are not sent",
         "wait 10 ms\nX1\nrand 1 5 us\nX2\nX3\nwait 2 ic\n",
         {{"X1"}, {"X2", "X3"}, {"X1"}}},
        {"CR LF lines read as LF lines", "A\r\nB\r\n\r\nC\r\n", {{"A", "B"}, {"C"}, {"A", "B"}}},
        {"no final line end", "A\n\nB", {{"A"}, {"B"}, {"A"}}},
        // The search for the next packet runs off the end over trailing
        // separators: the fire starts over with the first packet.
        {"trailing separators", "A\n\nB\n\n\n", {{"A"}, {"B"}, {"A"}, {"B"}}},
        {"leading separators", "\n\n// head\nA\n", {{"A"}, {"A"}}},
        {"a line of 1024 characters keeps its line end", line1024 + "\nZ\n\nY\n", {{line1024, "Z"}, {"Y"}}},
        {"a longer line is read in pieces",
         std::string(1500, 'q') + "\n",
         {{std::string(1024, 'q'), std::string(476, 'q')}}},
        {"only separators send nothing", "\n// a\nwait 1 ms\n", {{}, {}}},
        {"an empty file sends nothing", "", {{}}},
        {"a blank is not empty", " \n", {{" "}, {" "}}},
        {"waits need their blank", "waiting\nrandom\n", {{"waiting", "random"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected list sets the number of fires, so a wrap shows only if it runs past the
        // last packet: three packets and four fires bring "A1", "A2" back.
        EXPECT_EQ(Walk(c.bytes, static_cast<int>(c.fires.size())), c.fires);
    }
}

TEST(PacketFile, OpensOnlyReadableFiles) {
    test::CScratchDir dir;
    EXPECT_EQ(test::Why(CPacketFile::Open(dir.File("missing.txt"))),
              dir.File("missing.txt") + ": No such file or directory");
    // A directory exists, yet it must fail at Open, not at the first packet.
    EXPECT_EQ(test::Why(CPacketFile::Open(dir.Path().string())), dir.Path().string() + ": Is a directory");
    // An empty path appears as a quoted pair, so the message still names something.
    EXPECT_EQ(test::Why(CPacketFile::Open("")), "\"\": No such file or directory");
}

}  // namespace
}  // namespace pulsebook
