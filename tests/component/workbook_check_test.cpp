// The workbook's part of the check, over stand-in pages that tell given
// findings and process names: every page asked, the findings in the file's
// order, and one process name in two places found wherever it stands.
#include "component/workbook_check.h"

#include <gtest/gtest.h>

#include "tests/support/component_fixture.h"
#include "tests/support/findings.h"

namespace pulsebook {
namespace {

using test::CComponentFixture;
using test::Listed;

// Builds a finding whose message is always "m", so the expected lines below vary only in section,
// place, number and kind. The column field is left at its default, so a finding placed at a column
// needs its name set afterwards.
CFinding At(const char* section, FindingPlace place, size_t number, const char* kind) {
    return {.section = section, .place = place, .number = number, .kind = kind, .message = "m"};
}

// The pages are filled in the order Asynch, Advanced, PinReg, while the expected list runs
// PINREGACTIONS, ADVPINREGACTIONS, ASYNCH. The result therefore cannot pass by following the order
// of the setup.
TEST(WorkbookFindings, EveryPageIsAskedAndTheFindingsStandInFileOrder) {
    CComponentFixture f;
    // Each page tells its findings in an order of its own.
    f.Page(PageId::Asynch).findings = {At("ASYNCH", FindingPlace::Row, 3, "not-ready"),
                                       At("ASYNCH", FindingPlace::Row, 1, "not-ready")};
    // Told backwards on purpose: the condition comes first here but must come out after the
    // triggers. Trigger 12 is told before trigger 2 and must follow it, which a comparison of the
    // numbers as text would get wrong. The two findings at trigger 2 tie on place and number and
    // must keep the order in which the page told them, since sorting by kind would put
    // loop-without-time first.
    f.Page(PageId::Advanced).findings = {At("ADVPINREGACTIONS", FindingPlace::Condition, 1, "unknown-signal"),
                                         At("ADVPINREGACTIONS", FindingPlace::Trigger, 12, "not-ready"),
                                         At("ADVPINREGACTIONS", FindingPlace::Trigger, 2, "unknown-condition"),
                                         At("ADVPINREGACTIONS", FindingPlace::Trigger, 2, "loop-without-time")};
    // A column is known by its name, not its number, so the 0 does not appear in the expected
    // text. It is added last, yet must stand before the triggers of its section.
    CFinding column = At("ADVPINREGACTIONS", FindingPlace::Column, 0, "unknown-signal");
    column.column = "NOSUCH";
    f.Page(PageId::Advanced).findings.push_back(column);
    // A finding on the whole section is listed with the section name alone and stands ahead of the
    // section's rows.
    f.Page(PageId::PinReg).findings = {At("PINREGACTIONS", FindingPlace::Section, 0, "loop-without-time"),
                                       At("PINREGACTIONS", FindingPlace::Row, 2, "not-ready")};
    EXPECT_EQ(Listed(WorkbookFindings(f.Module())), (std::vector<std::string>{
                                                        "PINREGACTIONS loop-without-time: m",
                                                        "PINREGACTIONS row 2 not-ready: m",
                                                        "ADVPINREGACTIONS column NOSUCH unknown-signal: m",
                                                        "ADVPINREGACTIONS trigger 2 unknown-condition: m",
                                                        "ADVPINREGACTIONS trigger 2 loop-without-time: m",
                                                        "ADVPINREGACTIONS trigger 12 not-ready: m",
                                                        "ADVPINREGACTIONS condition 1 unknown-signal: m",
                                                        "ASYNCH row 1 not-ready: m",
                                                        "ASYNCH row 3 not-ready: m",
                                                    }));
}

// Each name is given to two places, and the finding belongs to the later one in file order and
// points back to the earlier one.
TEST(WorkbookFindings, OneProcessNameInTwoPlacesIsFoundAtTheSecond) {
    CComponentFixture f;
    // With madeUp set, the name is one the testbench gives an unnamed clock rather than a label
    // from the workbook, and the message has to word that side differently.
    const auto name = [](const char* n, const char* section, FindingPlace place, size_t number, bool madeUp = false) {
        return CProcessName{.name = n, .section = section, .place = place, .number = number, .madeUp = madeUp};
    };
    // The trigger stands before the CLOCK section, so clk_2 is reported at CLOCK row 3, where the
    // made-up name is the second of the pair. For clk_1 the made-up name comes first, at CLOCK row
    // 1, and the label in STIMULUSFILE row 2 gets the finding. The pairs feed and fast cover two
    // plain labels.
    f.Page(PageId::Advanced).processNames = {name("clk_2", "ADVPINREGACTIONS", FindingPlace::Trigger, 4)};
    f.Page(PageId::Clock).processNames = {name("clk_1", "CLOCK", FindingPlace::Row, 1, true),
                                          name("clk_2", "CLOCK", FindingPlace::Row, 3, true),
                                          name("fast", "CLOCK", FindingPlace::Row, 5)};
    f.Page(PageId::Injection).processNames = {name("clk_1", "STIMULUSFILE", FindingPlace::Row, 2),
                                              name("feed", "STIMULUSFILE", FindingPlace::Row, 3)};
    f.Page(PageId::Trace).processNames = {name("feed", "RESPONSEFILE", FindingPlace::Row, 1),
                                          name("fast", "RESPONSEFILE", FindingPlace::Row, 2)};
    const std::string two = ": two processes of one name";
    EXPECT_EQ(Listed(WorkbookFindings(f.Module())),
              (std::vector<std::string>{
                  "CLOCK row 3 label-collision: the testbench names this unnamed clock clk_2, which is also the label "
                  "of ADVPINREGACTIONS trigger 4" +
                      two,
                  "STIMULUSFILE row 2 label-collision: the label clk_1 is also the name the testbench gives the "
                  "unnamed clock of CLOCK row 1" +
                      two,
                  "RESPONSEFILE row 1 label-collision: the label feed is also the label of STIMULUSFILE row 3" + two,
                  "RESPONSEFILE row 2 label-collision: the label fast is also the label of CLOCK row 5" + two,
              }));
}

// Later drivers are all compared with the first one: RB0 in CLOCK row 5 names the PINREGACTIONS
// column, not CLOCK row 2, which drives it too.
TEST(WorkbookFindings, OneSignalThatTwoProcessesDriveIsFoundAtEachDriverAfterTheFirst) {
    CComponentFixture f;
    f.Page(PageId::PinReg).drivenSignals = {
        {.signal = "RB0", .section = "PINREGACTIONS", .place = FindingPlace::Column, .column = "RB0"},
        {.signal = "PORTC", .section = "PINREGACTIONS", .place = FindingPlace::Column, .column = "PORTC"}};
    // These entries leave the place at its default, which is listed as a row. PORTC and RC0 are
    // different names, so CLOCK row 1 gets no finding. Rows 6 and 7 share an empty signal, which
    // must not count as one signal with two drivers.
    f.Page(PageId::Clock).drivenSignals = {
        {.signal = "RC0", .section = "CLOCK", .number = 1}, {.signal = "RB0", .section = "CLOCK", .number = 2},
        {.signal = "RC0", .section = "CLOCK", .number = 4}, {.signal = "RB0", .section = "CLOCK", .number = 5},
        {.signal = "", .section = "CLOCK", .number = 6},    {.signal = "", .section = "CLOCK", .number = 7}};
    const std::string both =
        ": two processes drive one signal, and in a cycle where both write it the later write "
        "holds";
    EXPECT_EQ(Listed(WorkbookFindings(f.Module())),
              (std::vector<std::string>{
                  "CLOCK row 2 two-drivers: RB0 is also driven by PINREGACTIONS column RB0" + both,
                  "CLOCK row 4 two-drivers: RC0 is also driven by CLOCK row 1" + both,
                  "CLOCK row 5 two-drivers: RB0 is also driven by PINREGACTIONS column RB0" + both,
              }));
}

// The finding belongs to no section, so its line starts with the word workbook. An empty reason
// must leave no trailing colon behind, while a given reason is appended after one.
TEST(WorkbookFindings, AWorkbookThatDoesNotLoadIsOneFinding) {
    EXPECT_EQ(Listed({NotLoadedFinding("")}), std::vector<std::string>{"workbook not-loaded: cannot be loaded"});
    EXPECT_EQ(Listed({NotLoadedFinding("Error loading Stimulus Workbook.")}),
              std::vector<std::string>{"workbook not-loaded: cannot be loaded: Error loading Stimulus Workbook."});
}

}  // namespace
}  // namespace pulsebook
