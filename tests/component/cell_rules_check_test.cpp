// The check of every cell rule of every page: the demo workbook, which checks
// clean, with one cell of one column made into what the column's rule would
// have refused or rewritten, reports that cell and nothing else. One row of
// the table per column of every page.
#include <gtest/gtest.h>

#include "component/pulsebook_dlg.h"
#include "component/workbook_check.h"
#include "files/workbook_file.h"
#include "host/bench/device_file.h"
#include "platform/file_io.h"
#include "tests/support/embedding_fixture.h"
#include "tests/support/findings.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

// The source folder comes from the build, so the test finds the examples whatever directory it is
// started from.
const std::string kExamples = std::string(PULSEBOOK_SOURCE_DIR) + "/examples";

// Uses the standard pages, because the rules under test belong to their columns. It reads the
// shipped demo once and checks altered copies of it; the example itself is never written to.
class CCheckedDemo : public test::CEmbeddingFixture {
public:
    // The device has to be the one the demo was written for, since the pins, registers and address
    // ranges in the findings are judged against it. If the demo cannot be read, its text stays
    // empty, and each edit then fails with the "no ... after ..." message below.
    CCheckedDemo()
        : CEmbeddingFixture(
              {.device = LoadDeviceFile(kExamples + "/devices/demo8.json"), .projectFolder = kExamples + "/workbooks"},
              CreateStandardPage),
          demo_(ReadWholeFile(kExamples + "/workbooks/demo.sbs").value_or(std::string())) {
        embedding.Embed();
    }

    // The findings of the demo workbook with `from`, the first one after
    // `anchor`, replaced by `to`; empty `from`: the demo as it is.
    std::vector<std::string> Check(const std::string& anchor, const std::string& from, const std::string& to) {
        // Works on a copy, so an edit never carries over to the next call.
        std::string text = demo_;
        if (!from.empty()) {
            const size_t at = text.find(anchor);
            // The search starts behind the whole anchor, so a long anchor can step over an equal
            // cell. The Low Cycles case has an anchor that ends with the first "50", and "\n50\r"
            // therefore finds the second one. An anchor that is not found passes npos on, as
            // adding its length to npos would wrap round and search from near the start.
            const size_t cell = at == std::string::npos ? at : text.find(from, at + anchor.size());
            // Reached when the demo has been changed so that a case no longer fits it. The message
            // names the pair, which shows which row of the table to adapt.
            if (cell == std::string::npos) {
                ADD_FAILURE() << "no " << from << " after " << anchor;
                // The empty list differs from the finding the case expects, so the case fails as
                // well and does not pass unnoticed.
                return {};
            }
            // Whatever `from` held besides the cell's text has to be in `to` again. With "\n50\r"
            // the line ends are part of the match, and leaving them out of `to` would join lines
            // and shift the cells that follow.
            text.replace(cell, from.size(), to);
        }
        // Each call overwrites the same scratch file, so the folder holds only the latest edit.
        dir_.Write("edited.sbs", text);
        // The text returned is no finding, so a file that cannot be loaded fails the comparison
        // with a readable reason in both tests.
        if (!LoadWorkbook(Module(), dir_.File("edited.sbs"))) return {"cannot be loaded"};
        // Loading and checking use the same module on each call, so a load has to replace all that
        // the previous one left there.
        return test::Listed(WorkbookFindings(Module()));
    }

private:
    test::CScratchDir dir_;
    std::string demo_;
};

// The ground the table below stands on: if the unedited demo had a finding of its own, that
// finding would turn up in each case and none could report its cell alone.
TEST(CellRulesCheck, TheDemoWorkbookChecksClean) {
    CCheckedDemo demo;
    // With an empty `from` the anchor and the replacement are not used.
    EXPECT_EQ(demo.Check("", "", ""), std::vector<std::string>{});
}

// The findings are compared as a whole list with one entry. A rule that stays silent fails, and so
// does one that reports a neighbouring cell too or words its finding differently.
TEST(CellRulesCheck, OneBadCellInEveryColumnOfEveryPageIsReportedAlone) {
    // Cells are lines of the file: `from` (with its line ends) is the first one after `anchor`.
    struct {
        // Usually the heading of the page's section, or a cell close by where the wanted text
        // occurs earlier in the section. The anchor "\nRA1\r\n=\r", for instance, leads past the
        // comparison of condition 1 to its value, wait and unit. Several anchors depend on the
        // exact order of cells in the demo, so inserting a row there can send a case to another
        // cell.
        const char* anchor;
        // Line ends on both sides make it match a whole cell: "\n1\r" does not match inside
        // "\n10\r". Without them a part of a cell can be replaced, as with "2000 cyc+", where only
        // the count of an End condition changes and the rest stays valid.
        const char* from;
        // Chosen to break a single rule. "RB9 is High" is a well-formed Begin condition with an
        // unknown pin, so the finding names RB9 and not the whole cell. "12345678" can be read as
        // a hex address but lies outside the program memory, so it gets a different wording from
        // "zz", which is no address at all.
        const char* to;
        // The full line: page, row or trigger or condition number, column, rule, the offending
        // text, and what the testbench makes of it. That last part differs by column: a time of
        // "ten" is read as 0, a binary "7" is written as '1', and many other cells are written as
        // they stand. A change to how the testbench treats bad cells has to be followed here.
        const char* finding;
    } cases[] = {
        // Pin / Register Actions: unit, repeat delay, time, a pin value, a register value
        {"## PINREGACTIONS", "\nus\r", "\nfortnights\r",
         "PINREGACTIONS column Time Units cell-rule: \"fortnights\" is not a time unit; the testbench writes it as it "
         "stands"},
        {"## PINREGACTIONS\r\nus", "\n100\r", "\nten\r",
         "PINREGACTIONS column Repeat after cell-rule: \"ten\" is not a time in us; the testbench reads it as 0"},
        {"--\r\n0\r\n1\r\n0\r\n00\r\n00\r\n--", "\n50\r", "\nten\r",
         "PINREGACTIONS row 2 column Time cell-rule: \"ten\" is not a time in us; the testbench reads it as 0"},
        {"\n120\r", "\n1\r", "\n7\r",
         "PINREGACTIONS row 3 column RB0 cell-rule: \"7\" is not a binary value; the testbench writes '1'"},
        {"\n50\r\n0\r\nX\r", "\nA5\r", "\nzz\r",
         "PINREGACTIONS row 2 column PORTC cell-rule: \"zz\" is not a hex value; the testbench writes B\"00000000\" "
         "to PORTC.RC"},
        // Advanced: a trigger's type, re-arm delay and unit and values; a condition's type, comparison, value, wait
        {"COND1\r\n", "Cont", "Sometimes",
         "ADVPINREGACTIONS trigger 1 column Type cell-rule: \"Sometimes\" is not Cont or 1x; the testbench runs it "
         "once"},
        {"Cont\r", "\n1\r", "\nten\r",
         "ADVPINREGACTIONS trigger 1 column Re-Arm Delay cell-rule: \"ten\" is not a time in ms; the testbench reads "
         "it as 0"},
        {"Cont\r", "\nms\r", "\nfortnights\r",
         "ADVPINREGACTIONS trigger 1 column Re-Arm Unit cell-rule: \"fortnights\" is not a time unit; the testbench "
         "writes it as it stands"},
        {"\nms\r", "\n1\r", "\n7\r",
         "ADVPINREGACTIONS trigger 1 column RB2 cell-rule: \"7\" is not a binary value; the testbench writes '1'"},
        {"\nms\r", "\n80\r", "\nzz\r",
         "ADVPINREGACTIONS trigger 1 column TMR1L cell-rule: \"zz\" is not a hex value; the testbench writes it as it "
         "stands"},
        {"--\r\nCOND1\r", "\nPin\r", "\nWire\r",
         "ADVPINREGACTIONS condition 1 column Type cell-rule: \"Wire\" is not a condition type; the testbench tests "
         "the condition's signal all the same"},
        {"\nRA1\r", "\n=\r", "\n~\r",
         "ADVPINREGACTIONS condition 1 column Comparison cell-rule: \"~\" is not a comparison; the testbench writes it "
         "as it stands"},
        {"\nRA1\r\n=\r", "\n1\r", "\n7\r",
         "ADVPINREGACTIONS condition 1 column Value cell-rule: \"7\" is not a binary value; the testbench writes '1'"},
        {"\nRA1\r\n=\r", "\n10\r", "\nten\r",
         "ADVPINREGACTIONS condition 1 column Wait cell-rule: \"ten\" is not a time in us; the testbench reads it as "
         "0"},
        {"\nRA1\r\n=\r", "\nus\r", "\nfortnights\r",
         "ADVPINREGACTIONS condition 1 column Wait Unit cell-rule: \"fortnights\" is not a time unit; the testbench "
         "writes it as it stands"},
        // Clock: label, pin, Initial, High and Low Cycles, Begin, End, a pin-level condition's pin
        {"## CLOCK", "\nRB2\r", "\nRB9\r",
         "CLOCK row 1 column Pin cell-rule: \"RB9\" is not a pin of the device; the testbench writes it as it "
         "stands"},
        {"## CLOCK", "heartbeat", "9lives",
         "CLOCK row 1 column Label cell-rule: \"9lives\" is not a label: a label must start with an alphabetic "
         "character; the testbench writes it as it stands"},
        {"## CLOCK", "\nLow\r", "\nMedium\r",
         "CLOCK row 1 column Initial cell-rule: \"Medium\" is not Low or High; the testbench starts the clock low"},
        {"## CLOCK", "\n50\r", "\nten\r",
         "CLOCK row 1 column High Cycles cell-rule: \"ten\" is not a count of cycles; the testbench writes it as it "
         "stands"},
        {"## CLOCK\r\nheartbeat\r\nRB2\r\nAlways\r\nNever\r\nLow\r\n50", "\n50\r", "\n5x\r",
         "CLOCK row 1 column Low Cycles cell-rule: \"5x\" is not a count of cycles; the testbench writes it as it "
         "stands"},
        {"## CLOCK", "Always", "Sometimes",
         "CLOCK row 1 column Begin cell-rule: \"Sometimes\" is not a Begin condition; the testbench starts the clock "
         "at the beginning"},
        {"## CLOCK", "Never", "Later",
         "CLOCK row 1 column End cell-rule: \"Later\" is not an End condition; the testbench never stops the clock"},
        {"## CLOCK", "PC = main", "PC = zz",
         "CLOCK row 2 column Begin cell-rule: \"zz\" is neither a program symbol nor a hex address; the testbench "
         "writes it as it stands"},
        {"## CLOCK", "2000 cyc+", "ten cyc+",
         "CLOCK row 2 column End cell-rule: \"ten cyc+\" is not a count of cycles; the testbench writes the count as "
         "it stands"},
        {"## CLOCK", "Always", "RB9 is High",
         "CLOCK row 1 column Begin cell-rule: \"RB9\" is not a pin of the device; the testbench writes it as it "
         "stands"},
        // Register injection: label, trigger, PC value, width, format, wrap
        {"## STIMULUSFILE", "adc_feed", "adc feed",
         "STIMULUSFILE row 1 column Label cell-rule: \"adc feed\" is cut to adc: a label can use only letters, "
         "digits, and underline characters; the testbench writes it as it stands"},
        {"## STIMULUSFILE", "ADRESH", "NOSUCH",
         "STIMULUSFILE row 1 column Reg / Var cell-rule: \"NOSUCH\" is neither a register nor a variable of the "
         "program nor a data address; the testbench writes it as it stands"},
        {"\ncount\r", "PC = ", "Sometimes",
         "STIMULUSFILE row 2 column Trigger cell-rule: \"Sometimes\" is not a trigger; the testbench writes an access "
         "call for it"},
        {"## STIMULUSFILE", "PC = ", "Message",
         "STIMULUSFILE row 1 column Trigger cell-rule: \"Message\" is not a trigger of ADRESH; the testbench writes "
         "it as it stands"},
        {"\ncount\r", "PC = ", "Demand",
         "STIMULUSFILE row 2 column Trigger cell-rule: \"Demand\" is not a trigger of count; the testbench writes it "
         "as it stands"},
        {"## STIMULUSFILE", "read_adc", "zz",
         "STIMULUSFILE row 1 column PC Value cell-rule: \"zz\" is neither a program symbol nor a hex address; the "
         "testbench writes it as it stands"},
        {"\nisr\r", "\n8\r", "\neight\r",
         "STIMULUSFILE row 2 column Width cell-rule: \"eight\" is not a width; the testbench writes it as it stands"},
        {"## STIMULUSFILE", "\nHex\r", "\nOctal\r",
         "STIMULUSFILE row 1 column Format cell-rule: \"Octal\" is not a format; the testbench reads the file as "
         "ASCII Decimal"},
        {"## STIMULUSFILE", "\nYes\r", "\nMaybe\r",
         "STIMULUSFILE row 1 column Wrap cell-rule: \"Maybe\" is not Yes or No; the testbench does not wrap the "
         "file"},
        // Register trace: label, trigger, PC value, width, format
        {"## RESPONSEFILE", "tx_log", "tx__log",
         "RESPONSEFILE row 1 column Label cell-rule: \"tx__log\" is not a label: a label may not include two "
         "successive underline characters; the testbench writes it as it stands"},
        {"## RESPONSEFILE", "TXREG", "NOSUCH",
         "RESPONSEFILE row 1 column Reg / Var cell-rule: \"NOSUCH\" is neither a register nor a variable of the "
         "program nor a data address; the testbench writes it as it stands"},
        {"## RESPONSEFILE", "Demand", "Sometimes",
         "RESPONSEFILE row 1 column Trigger cell-rule: \"Sometimes\" is not a trigger; the testbench writes an access "
         "call for it"},
        {"## RESPONSEFILE", "Demand", "PC = ",
         "RESPONSEFILE row 1 column Trigger cell-rule: \"PC = \" is not a trigger of TXREG; the testbench writes it as "
         "it stands"},
        {"## RESPONSEFILE", "\nmain\r", "\n12345678\r",
         "RESPONSEFILE row 2 column PC Value cell-rule: \"12345678\" is outside the program memory; the testbench "
         "writes it as it stands"},
        {"\nadc_value\r", "\n8\r", "\nx8\r",
         "RESPONSEFILE row 3 column Width cell-rule: \"x8\" is not a width; the testbench writes it as it stands"},
        {"## RESPONSEFILE", "\nHex\r", "\nOctal\r",
         "RESPONSEFILE row 1 column Format cell-rule: \"Octal\" is not a format; the testbench reads the file as "
         "ASCII Decimal"},
        // Asynch: the pin, the action of a pin and of a message register, a pulse's width and unit
        {"## ASYNCH", "\nRA0\r", "\nRA9\r",
         "ASYNCH row 1 column Pin / SFR cell-rule: \"RA9\" is neither a pin nor a message register of the device; "
         "the testbench writes it as it stands"},
        {"## ASYNCH", "Pulse Low", "Direct Message",
         "ASYNCH row 1 column Action cell-rule: \"Direct Message\" is not an action of a pin; the testbench writes "
         "it as it stands"},
        {"## ASYNCH", "Direct Message", "Toggle",
         "ASYNCH row 3 column Action cell-rule: \"Toggle\" is not an action of a message register; the testbench "
         "writes it as it stands"},
        {"## ASYNCH", "5 us", "5x us",
         "ASYNCH row 1 column Width cell-rule: \"5x\" is not a width; the testbench writes it as it stands"},
        {"## ASYNCH", "5 us", "5 fortnights",
         "ASYNCH row 1 column Units cell-rule: \"fortnights\" is not a time unit; the testbench writes it as it "
         "stands"},
    };
    // One component serves all the cases, which saves loading the device and the demo for each. It
    // also means that a load which left something behind would show up as an extra finding in the
    // next case.
    CCheckedDemo demo;
    // The replacement text is printed on failure. Several cases share a word such as "fortnights",
    // so the finding in the output is what tells them apart.
    for (const auto& c : cases)
        EXPECT_EQ(demo.Check(c.anchor, c.from, c.to), std::vector<std::string>{c.finding}) << c.to;
}

}  // namespace
}  // namespace pulsebook
