// The language document agrees with the code: its table of reserved words is
// the parser's, and every example it marks as KDX checks clean on the demo
// device.
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "host/sim/device_facts.h"
#include "kdx/compile.h"
#include "kdx/reserved_words.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

std::string Document() {
    std::ifstream in(std::string(PULSEBOOK_SOURCE_DIR) + "/docs/kdx-language.md");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(KdxDocument, ItsReservedWordsAreTheParsersTable) {
    const std::string doc = Document();
    const size_t begin = doc.find("<!-- reserved words -->");
    const size_t end = doc.find("<!-- end reserved words -->");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::set<std::string> listed;
    // Backticks are read in pairs: at is the opening one and close its partner. Moving at onto
    // close makes the next search start after it, so the text between two words is not taken for a
    // word. npos is the largest size_t, so at < end also stops the loop when no backtick is left.
    for (size_t at = doc.find('`', begin); at < end; at = doc.find('`', at + 1)) {
        const size_t close = doc.find('`', at + 1);
        listed.insert(doc.substr(at + 1, close - at - 1));
        at = close;
    }
    const std::set<std::string> table(kdx::ReservedWords().begin(), kdx::ReservedWords().end());
    // Comparing sets ignores order and repeats, and fails on a word that stands on one side alone.
    EXPECT_EQ(listed, table);
}

TEST(KdxDocument, ItsExamplesCheckClean) {
    const std::string doc = Document();
    const kdx::CDeviceFacts facts = DeviceFactsOf(test::DemoDevice("demo8"));
    int examples = 0;
    for (size_t at = doc.find("```kdx\n"); at != std::string::npos; at = doc.find("```kdx\n", at + 1)) {
        // The opening fence with its newline is 7 characters, so start is the example's first
        // character and the search for the closing fence cannot find the opening one.
        const size_t start = at + 7;
        const size_t end = doc.find("```", start);
        ASSERT_NE(end, std::string::npos);
        const std::string text = doc.substr(start, end - start);
        const kdx::CCompileResult r = kdx::CompileKdx(text, "example", facts);
        EXPECT_TRUE(r.Ok()) << text << kdx::FormatDiagnostics(r.diagnostics);
        ++examples;
    }
    // Keeps the test from passing when the loop found no example at all.
    EXPECT_GE(examples, 1);
}

}  // namespace
}  // namespace pulsebook
