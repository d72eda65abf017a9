// The workspace file: the container's exact bytes, streams of any bytes
// coming back unchanged, and hostile containers refused with their reason
// and without reading past the data.
#include "host/bench/workspace_file.h"

#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

// What a component and a stimulus controller leave in a storage: a binary
// header with NULs, a text with line breaks of both kinds, an empty stream.
WorkspaceStreams SampleStreams() {
    // The explicit length of 17 keeps the NULs: built from a bare literal, the string would end at
    // the first NUL, after one byte. The last name is not ASCII, so the round trip also covers a
    // name that takes more bytes in UTF-8 than it has characters.
    return {
        {u"KDXBldrStream", std::string("\x0c\0\0\0\xe8\xfd\0\0\x05\0\0\0a.sbs", 17)},
        {u"KVStimCtrl", "## one\r\n## two\n\n"},
        {u"empty", ""},
        {u"Str\u00f6m", "x"},
    };
}

using test::Why;

TEST(WorkspaceFile, TheContainerIsItsHeaderTheStreamsByNameAndEnd) {
    // "b" is passed first but comes out second, since the streams are written in name order. The
    // name "a name" shows that a name runs to the end of its line, spaces included. The 3 counts
    // the bytes of "12\n"; the line break after them belongs to the container, so an empty stream
    // still leaves a blank line.
    const auto bytes = EncodeWorkspaceFile({{u"b", "12\n"}, {u"a name", ""}});
    ASSERT_TRUE(bytes) << Why(bytes);
    EXPECT_EQ(*bytes, "PULSEBOOK WORKSPACE 1\nSTREAM 0 a name\n\nSTREAM 3 b\n12\n\nEND\n");
    EXPECT_EQ(EncodeWorkspaceFile({}), "PULSEBOOK WORKSPACE 1\nEND\n");
}

TEST(WorkspaceFile, StreamsOfAnyBytesComeBackUnchanged) {
    const auto bytes = EncodeWorkspaceFile(SampleStreams());
    ASSERT_TRUE(bytes) << Why(bytes);
    const auto streams = DecodeWorkspaceFile(*bytes);
    ASSERT_TRUE(streams) << Why(streams);
    EXPECT_EQ(*streams, SampleStreams());

    // Header and STREAM lines written with "\r\n" read the same.
    const auto crlf = DecodeWorkspaceFile("PULSEBOOK WORKSPACE 1\r\nSTREAM 2 s\r\n\r\n\nEND\r\n");
    ASSERT_TRUE(crlf) << Why(crlf);
    // The length decides what is data: the two bytes after the STREAM line are the stream's own
    // "\r\n" and stay as they are, and the "\n" that follows closes the stream.
    EXPECT_EQ(*crlf, (WorkspaceStreams{{u"s", "\r\n"}}));
}

TEST(WorkspaceFile, EveryCutOfAContainerIsRefused) {
    const std::string whole = *EncodeWorkspaceFile(SampleStreams());
    // The longest cut drops just the line break after END, so an END line without its break is
    // refused too.
    for (size_t size = 0; size < whole.size(); ++size) {
        // The bytes after the cut still lie in memory behind the view, so a reader that ignored
        // the view's size could find the container complete and fail here.
        const auto cut = DecodeWorkspaceFile(std::string_view(whole).substr(0, size));
        ASSERT_FALSE(cut) << "cut at " << size;
        EXPECT_FALSE(cut.error().message.empty()) << "cut at " << size;
    }
}

TEST(WorkspaceFile, HostileContainersAreRefusedWithTheirReason) {
    const std::string head = "PULSEBOOK WORKSPACE 1\n";
    struct Case {
        const char* name;
        std::string bytes;
        // A part of the expected message. Neighbouring cases differ by little: "STREAM 3" has no
        // name, while "STREAM 3 " has an empty one. 18446744073709551617 is 2^64 + 1, which would
        // wrap to 1 in 64 bits and then fit the one-byte body, so it must fail as a number.
        // 999999999999 does fit in 64 bits and is refused for running past the data.
        std::string reason;
    } cases[] = {
        {"empty", "", "not a Pulsebook workspace file"},
        {"another header", "PULSEBOOK WORKSPACE 2\nEND\n", "not a Pulsebook workspace file"},
        {"binary junk",
         std::string("\x7f"
                     "ELF\0\0\n",
                     7),
         "not a Pulsebook workspace file"},
        {"no END", head, "the file ends before its END line"},
        {"no END after a stream", head + "STREAM 1 a\nx\n", "the file ends before its END line"},
        {"neither STREAM nor END", head + "STREAMS 1 a\nx\nEND\n", "STREAM or END expected"},
        {"no name", head + "STREAM 3\nabc\nEND\n", "a STREAM line without a name"},
        {"an empty name", head + "STREAM 3 \nabc\nEND\n", "a stream without a name"},
        {"a name of bad UTF-8", head + "STREAM 1 \xff\xfe\nx\nEND\n", "a stream name that is not UTF-8 text"},
        {"a name too long", head + "STREAM 1 " + std::string(256, 'n') + "\nx\nEND\n",
         "a stream name longer than 255 bytes"},
        {"a NUL in the name", head + std::string("STREAM 1 a\0b\nx\nEND\n", 19), "a line break or NUL"},
        {"a length of letters", head + "STREAM x1 a\nx\nEND\n", "a stream length that is not a number"},
        {"a signed length", head + "STREAM -1 a\nx\nEND\n", "a stream length that is not a number"},
        {"a length too long to be a number", head + "STREAM 18446744073709551617 a\nx\nEND\n",
         "a stream length that is not a number"},
        {"a huge length", head + "STREAM 999999999999 a\nab\nEND\n", "stream \"a\" runs past the end of the file"},
        {"a length past the end", head + "STREAM 10 a\nabc", "stream \"a\" runs past the end of the file"},
        {"a length too short", head + "STREAM 2 a\nabc\nEND\n", "stream \"a\" is not as long as its line says"},
        {"bytes cut after the stream", head + "STREAM 1 a\nx", "stream \"a\" is not as long as its line says"},
        {"the same name twice", head + "STREAM 1 a\nx\nSTREAM 1 a\ny\nEND\n", "a second stream named \"a\""},
        {"bytes after END", head + "END\nmore", "bytes after the END line"},
        {"a second END", head + "END\nEND\n", "bytes after the END line"},
    };
    for (const Case& c : cases) {
        // Neither expectation below names its case, so the trace tells which one failed.
        SCOPED_TRACE(c.name);
        const auto refused = DecodeWorkspaceFile(c.bytes);
        EXPECT_FALSE(refused);
        EXPECT_NE(Why(refused).find(c.reason), std::string::npos) << Why(refused);
    }
}

TEST(WorkspaceFile, AtMostSoManyStreams) {
    WorkspaceStreams many;
    // The streams are empty, so it is their number that meets the limit: s0 to s255, 256 in all.
    for (size_t i = 0; i < kMaxWorkspaceStreams; ++i) many[Widen("s" + std::to_string(i))] = "";
    const auto bytes = EncodeWorkspaceFile(many);
    ASSERT_TRUE(bytes) << Why(bytes);
    ASSERT_TRUE(DecodeWorkspaceFile(*bytes));

    // One more: the writer refuses it, and the reader refuses a file that has it.
    std::string more = *bytes;
    // The last four bytes are "END\n", so the new stream lands just before the END line. Its name
    // is not among the others, which keeps the refusal for a repeated name from answering first.
    more.insert(more.size() - 4, "STREAM 0 zz\n\n");
    EXPECT_EQ(Why(DecodeWorkspaceFile(more)), "more than 256 streams");
    many[u"zz"] = "";
    EXPECT_EQ(Why(EncodeWorkspaceFile(many)), "more than 256 streams");
}

TEST(WorkspaceFile, NamesTheContainerCannotHoldAreNotWritten) {
    // Each case breaks one rule for names: empty, a line feed, a carriage return, a NUL, 256 bytes
    // where 255 are allowed, and a name with no UTF-8 form. The NUL case needs its length of 4, or
    // the string would stop before the NUL.
    const WorkspaceStreams cases[] = {
        {{u"", "x"}},
        {{u"two\nlines", "x"}},
        {{u"cr\r", "x"}},
        {{std::u16string(u"nul\0", 4), "x"}},
        {{std::u16string(256, u'n'), "x"}},
        {{std::u16string(1, char16_t(0xD800)), "x"}},  // a lone surrogate is no text
    };
    for (const WorkspaceStreams& streams : cases) {
        const auto refused = EncodeWorkspaceFile(streams);
        ASSERT_FALSE(refused) << Narrow(streams.begin()->first);
        EXPECT_FALSE(refused.error().message.empty());
    }
}

TEST(WorkspaceFile, FilesAreWrittenInOneStepAndReadBack) {
    test::CScratchDir dir;
    const std::string path = dir.File("w.pbw");
    const auto written = WriteWorkspaceFile(path, SampleStreams());
    ASSERT_TRUE(written) << Why(written);
    const auto streams = ReadWorkspaceFile(path);
    ASSERT_TRUE(streams) << Why(streams);
    EXPECT_EQ(*streams, SampleStreams());

    // A refused container says which file it was; a refused write leaves the old file.
    dir.Write("junk.pbw", "PULSEBOOK WORKSPACE 1\nSTREAM 9 a\n");
    // The STREAM line promises 9 bytes and none follow. The decoder's reason comes after the path
    // and a colon.
    EXPECT_EQ(Why(ReadWorkspaceFile(dir.File("junk.pbw"))),
              dir.File("junk.pbw") + ": stream \"a\" runs past the end of the file");
    EXPECT_EQ(Why(ReadWorkspaceFile(dir.File("missing.pbw"))), dir.File("missing.pbw") + ": No such file or directory");
    // The path already holds the sample streams, so the read that follows can tell whether the
    // refused write touched them.
    EXPECT_EQ(Why(WriteWorkspaceFile(path, {{u"", "x"}})), path + ": a stream without a name");
    EXPECT_EQ(ReadWorkspaceFile(path), SampleStreams());
    // A directory fails with the system's own error text, as the missing file does, and not as a
    // container with a bad header.
    EXPECT_EQ(Why(ReadWorkspaceFile(dir.Path().string())), dir.Path().string() + ": Is a directory");
}

}  // namespace
}  // namespace pulsebook
