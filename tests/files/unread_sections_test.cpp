// Which sections of a workbook file a load leaves unread, by format version.
#include <gtest/gtest.h>

#include "files/workbook_file.h"

namespace pulsebook {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// Every keyword a section has had, one per line from line 3 (after a header of two lines).
const std::string kAllSections = Lines({"## KDX Builder Setup File: Do not edit!!",
                                        "",
                                        "## CONFIG",
                                        "&",
                                        "## PINREGACTIONS",
                                        "&",
                                        "## ADVPINREGACTIONS",
                                        "&",
                                        "## STIMULUS",
                                        "&",
                                        "## CLOCK",
                                        "&",
                                        "## STIMULUSFILE",
                                        "&",
                                        "## RESPONSEFILE",
                                        "&",
                                        "## ASYNCH",
                                        "&",
                                        "## ADVANCEDKDX",
                                        "",
                                        "0",
                                        "&"});

TEST(UnreadSections, EachVersionLeavesTheSectionsItsLayoutsDoNotHold) {
    struct Case {
        const char* version;
        std::vector<std::string> unread;  // keyword lines, in file order; a "*" suffix: read past
    } cases[] = {
        {"v2.00.01", {"## CONFIG", "## STIMULUS"}},
        {"v2.00.00", {"## CONFIG", "## STIMULUS"}},
        {"v1.40.50", {"## CONFIG", "## STIMULUS"}},
        {"v1.40.00", {"## CONFIG", "## STIMULUS", "## ASYNCH", "## ADVANCEDKDX"}},
        {"v1.20.00", {"## CONFIG", "## STIMULUS", "## ASYNCH", "## ADVANCEDKDX"}},
        {"v1.10.00", {"## CONFIG*", "## PINREGACTIONS", "## ADVPINREGACTIONS", "## ASYNCH", "## ADVANCEDKDX"}},
        {"v1.00.01", {"## CONFIG*", "## PINREGACTIONS", "## ADVPINREGACTIONS", "## ASYNCH", "## ADVANCEDKDX"}},
        {"v2.00.02",
         {"## CONFIG", "## PINREGACTIONS", "## ADVPINREGACTIONS", "## STIMULUS", "## CLOCK", "## STIMULUSFILE",
          "## RESPONSEFILE", "## ASYNCH", "## ADVANCEDKDX"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        std::vector<std::string> got;
        for (const CUnreadSection& u : UnreadSections(kAllSections, c.version)) {
            got.push_back(u.keyword + (u.readPast ? "*" : ""));
            // Each keyword stands on its own line of the text.
            std::string_view text = kAllSections;
            size_t at = 0;
            for (size_t n = 1; n < u.line; ++n) at = text.find('\n', at) + 1;
            EXPECT_EQ(text.substr(at, u.keyword.size() + 1), u.keyword + "\r");
        }
        EXPECT_EQ(got, c.unread);
    }
}

TEST(UnreadSections, AFileOfTheCurrentFormatAsSavedLeavesNothing) {
    const std::string saved = Lines({"## KDX Builder Setup File: Do not edit!!",
                                     "",
                                     "## VERSION: 1",
                                     "## FORMAT:  v2.00.01",
                                     "## DEVICE:  D",
                                     "",
                                     "## PINREGACTIONS",
                                     "cyc",
                                     "No Repeat",
                                     "--",
                                     "&",
                                     "## ADVPINREGACTIONS",
                                     "--",
                                     "&",
                                     "--",
                                     "&",
                                     "## CLOCK",
                                     "&",
                                     "## STIMULUSFILE",
                                     "&",
                                     "## RESPONSEFILE",
                                     "&",
                                     "## ASYNCH",
                                     "&",
                                     "## ADVANCEDKDX",
                                     "",
                                     "0",
                                     "&"});
    EXPECT_TRUE(UnreadSections(saved, kWorkbookFormat).empty());
    // A keyword inside a line is no keyword line.
    EXPECT_TRUE(UnreadSections("x ## CONFIG\n## CONFIG x\n", kWorkbookFormat).empty());
}

}  // namespace
}  // namespace pulsebook
