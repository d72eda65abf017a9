// The workbook fuzz targets run every input in one session of the process,
// reset in between: a run after any other input must come out as the same
// input run in a session of its own, or a finding would depend on what the
// fuzzer happened to run before it. Every input of the workbook corpus, and
// two the load refuses, are run after each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_round_trip.h"
#include "fuzz/fuzz_session.h"
#include "platform/file_io.h"

namespace pulsebook {
namespace {

struct CInput {
    std::string name;
    std::string path;
};

// The corpus's workbooks, sorted, then an empty file and a text that is no
// workbook (refused, with a box the session must not keep).
std::vector<CInput> Inputs() {
    std::vector<CInput> inputs;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(PULSEBOOK_SOURCE_DIR) + "/fuzz/corpus/workbook"))
        inputs.push_back({entry.path().filename().string(), entry.path().string()});
    std::sort(inputs.begin(), inputs.end(), [](const CInput& a, const CInput& b) { return a.name < b.name; });
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"empty", ""},
                                     std::pair<std::string, std::string>{"not_a_workbook", "hello\n"}}) {
        const std::string path = fuzz::ScratchFile(name + ".sbs");
        fuzz::WriteScratch(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        inputs.push_back({name, path});
    }
    return inputs;
}

// What a target makes of one input: the first run and, when it loaded, the
// run of the file it saved.
struct CTargetRun {
    fuzz::CWorkbookRun first;
    fuzz::CWorkbookRun reload;
};

CTargetRun RunTarget(fuzz::CFuzzSession& session, const std::string& input) {
    static const std::string first = fuzz::ScratchFile("first.sbs");
    static const std::string second = fuzz::ScratchFile("second.sbs");
    CTargetRun run;
    run.first = fuzz::RunWorkbook(session, input, first, false);
    if (run.first.loaded) run.reload = fuzz::RunWorkbook(session, first, second, true);
    return run;
}

TEST(FuzzSessionTest, CorpusHasWorkbooksThatLoadAndFire) {
    // Otherwise the comparisons below would compare little.
    fuzz::CFuzzSession session;
    int loaded = 0;
    bool fired = false;
    for (const auto& input : Inputs()) {
        const CTargetRun run = RunTarget(session, input.path);
        loaded += run.first.loaded;
        for (const auto& text : run.first.fired) fired = fired || !text.empty();
    }
    EXPECT_GE(loaded, 5);
    EXPECT_TRUE(fired);
}

class FuzzSessionResetTest : public testing::TestWithParam<size_t> {};

TEST_P(FuzzSessionResetTest, AnInputAfterAnotherRunsAsAlone) {
    const std::vector<CInput> inputs = Inputs();
    const CInput& b = inputs.at(GetParam());
    fuzz::CFuzzSession fresh;
    const CTargetRun alone = RunTarget(fresh, b.path);
    for (const auto& a : inputs) {
        SCOPED_TRACE(a.name + " then " + b.name);
        fuzz::CFuzzSession session;
        RunTarget(session, a.path);
        const CTargetRun after = RunTarget(session, b.path);
        EXPECT_EQ(after.first.loaded, alone.first.loaded);
        EXPECT_EQ(after.first.boxes, alone.first.boxes);
        EXPECT_EQ(after.first.testbench, alone.first.testbench);
        EXPECT_EQ(after.first.saved, alone.first.saved);
        EXPECT_EQ(after.first.fired, alone.first.fired);
        EXPECT_TRUE(after.reload == alone.reload);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzSessionResetTest, testing::Range<size_t>(0, Inputs().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name = Inputs().at(info.param).name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace pulsebook
