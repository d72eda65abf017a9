// The Register Trace page as the user works it, where it differs from its
// injection twin: the trace registers and their trigger rules, no register
// conflict, a trace file that may not exist yet, its calls, and the three
// layouts of "## RESPONSEFILE".
#include <gtest/gtest.h>

#include "core/text_io.h"
#include "files/workbook_file.h"
#include "sheets/register/register_texts.h"
#include "tests/sheets/injection/injection_fixture.h"
#include "tests/sheets/trace/trace_fixture.h"

namespace pulsebook {
namespace {

using test::CTraceFixture;
using test::Lines;
using P = CRegTracePage;
using Row = std::vector<std::string>;

TEST(TraceSheet, ColumnsListsAndTipsAsBuilt) {
    CTraceFixture f;
    CGrid& g = f.Grid();
    ASSERT_EQ(g.Cols(), 8);
    EXPECT_EQ(g.Rows(), 14);
    EXPECT_EQ(f.RowTexts(0),
              (Row{"Label", "Reg / Var", "Trigger", "PC Value", "Width", "Trace Filename", "Format", "Comments"}));
    const int widths[] = {800, 900, 800, 800, 550, 1550, 650, 1500};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(g.ColumnWidth(c), widths[c]) << c;
    EXPECT_EQ(g.ColumnList(1), "TXREG|PORTB|PORTC|LATB|CCPR1L|---------|count|rx_buffer|adc_value|tick_flag|");
    EXPECT_EQ(g.ColumnList(2), "Demand|PC = ");
    EXPECT_EQ(g.ColumnList(5), "...");
    EXPECT_EQ(g.ColumnList(6), "Hex\tASCII Hex|Raw\tRaw Image|KDX\tKDX format|Dec\tASCII Decimal");
    for (int c = 0; c < 8; ++c) EXPECT_EQ(f.page->Sheet().ToolTipOf(c), c == 3 ? "hex" : "") << c;
    EXPECT_EQ(f.page->Caption(), "Register Trace");
    EXPECT_EQ(f.page->HelpTopic(), 1306);
    EXPECT_EQ(f.page->Window()->Id(), 1109);
    EXPECT_EQ(g.Id(), 531);

    const int row = f.NewRow();
    EXPECT_EQ(f.RowTexts(row),
              (Row{"(optional)", "TXREG", "Demand", "", "1", "Browse for Filename", "Hex", "(optional)"}));
    EXPECT_EQ(f.page->TriggerCode(row), regsheet::kCodeDemand);
    EXPECT_TRUE(f.page->HasData());
    EXPECT_EQ(f.Generate(), "");
}

TEST(TraceSheet, TriggerChoicesAndCorrectionsFollowTheTraceRegisters) {
    struct Case {
        const char* trigger;  // before
        const char* reg;      // typed
        const char* corrected;
        std::vector<std::string> choices;  // the Trigger editor's items afterwards
    };
    const Case cases[] = {
        {"PC = ", "TXREG", "Demand", {"Demand"}},           // on demand only
        {"PC = ", "CCPR1L", "PC = ", {"Demand", "PC = "}},  // both
        {"Demand", "CCPR1L", "Demand", {"Demand", "PC = "}},
        {"Demand", "PORTC", "PC = ", {"PC = "}},  // PC trigger only
        {"Demand", "count", "PC = ", {"PC = "}},  // a variable
        // Neither on demand nor at a PC value: the column keeps the list it
        // was given last (here TXREG's, when the trigger was typed).
        {"Demand", "LATB", "PC = ", {"Demand"}},    // and no injection register
        {"Demand", "PORTB", "Demand", {"Demand"}},  // but an injection register
        {"Demand", "20", "PC = ", {"Demand"}},      // an address
    };
    for (const Case& c : cases) {
        CTraceFixture f;
        CGrid& g = f.Grid();
        const int row = f.NewRow();
        ASSERT_TRUE(g.UserEdit(row, P::kColTrigger, c.trigger));
        if (std::string(c.trigger) == "PC = ") {
            ASSERT_TRUE(g.UserEdit(row, P::kColPcValue, "10"));
        }
        ASSERT_TRUE(g.UserEdit(row, P::kColRegister, c.reg));
        EXPECT_EQ(f.Text(row, P::kColTrigger), c.corrected) << c.trigger << " " << c.reg;
        const bool pc = std::string(c.corrected) == "PC = ";
        EXPECT_EQ(f.page->TriggerCode(row), pc ? 1 : 0) << c.reg;
        EXPECT_EQ(f.Text(row, P::kColPcValue), pc && std::string(c.trigger) == "PC = " ? "0010" : "") << c.reg;
        EXPECT_EQ(f.EditorItems(row, P::kColTrigger), c.choices) << c.reg;
        EXPECT_EQ(f.Text(row, P::kColFormat), "Hex");
        EXPECT_EQ(g.ColumnList(P::kColFormat), "Hex\tASCII Hex|Raw\tRaw Image|KDX\tKDX format|Dec\tASCII Decimal");
    }
}

TEST(TraceSheet, RegistersWidthsAndPcValues) {
    struct Case {
        const char* typed;
        const char* cell;
    };
    const Case registers[] = {{"", "TXREG"},   {"6", "PORTB"},         {"5", "TXREG"},  {"20", "020"},
                              {"19", "TXREG"}, {"---------", "count"}, {"LATB", "LATB"}};
    CTraceFixture f;
    CGrid& g = f.Grid();
    const int row = f.NewRow();
    for (const Case& c : registers) {
        ASSERT_TRUE(g.UserEdit(row, P::kColRegister, c.typed));
        EXPECT_EQ(f.Text(row, P::kColRegister), c.cell) << c.typed;
    }
    // Width: only for a register that is no trace register.
    ASSERT_TRUE(g.UserEdit(row, P::kColRegister, "TXREG"));
    EXPECT_FALSE(g.UserBeginEdit(row, P::kColWidth));
    ASSERT_TRUE(g.UserEdit(row, P::kColRegister, "PORTA"));  // no name of the list: read as address 0
    EXPECT_EQ(f.Text(row, P::kColRegister), "TXREG");
    ASSERT_TRUE(g.UserEdit(row, P::kColRegister, "count"));
    ASSERT_TRUE(g.UserEdit(row, P::kColWidth, "-3"));
    EXPECT_EQ(f.Text(row, P::kColWidth), "1");
    ASSERT_TRUE(g.UserEdit(row, P::kColWidth, "16"));
    EXPECT_EQ(f.Text(row, P::kColWidth), "16");
    EXPECT_EQ(f.Text(row, P::kColTrigger), "PC = ");  // a variable is traced at a PC value
    // PC Value: only on a "PC = " row.
    ASSERT_TRUE(g.UserEdit(row, P::kColRegister, "TXREG"));
    EXPECT_EQ(f.Text(row, P::kColTrigger), "Demand");
    EXPECT_FALSE(g.UserBeginEdit(row, P::kColPcValue));
    ASSERT_TRUE(g.UserEdit(row, P::kColRegister, "PORTC"));
    ASSERT_TRUE(g.UserEdit(row, P::kColPcValue, "3fff"));
    EXPECT_EQ(f.Text(row, P::kColPcValue), "1FFF");
    ASSERT_TRUE(g.UserChooseValue(row, P::kColTrigger, "PC = "));
    EXPECT_EQ(f.Text(row, P::kColPcValue), "1FFF");
    ASSERT_TRUE(g.UserEdit(row, P::kColRegister, "CCPR1L"));
    ASSERT_TRUE(g.UserChooseValue(row, P::kColTrigger, "Demand"));
    EXPECT_EQ(f.Text(row, P::kColPcValue), "");
    EXPECT_EQ(f.page->TriggerCode(row), 0);
    EXPECT_TRUE(f.ui.Boxes().empty());
}

TEST(TraceSheet, SeveralRowsMayTraceOneRegister) {
    CTraceFixture f;
    CGrid& g = f.Grid();
    f.AddRow("TXREG", "", "a.txt");
    f.AddRow("TXREG", "", "b.txt");
    ASSERT_TRUE(g.UserClick(2, P::kColComment));
    ASSERT_TRUE(g.UserPressKey(kKeyTab));
    EXPECT_EQ(g.CurrentRow(), 3);  // on into the next new row
    EXPECT_EQ(g.CurrentCol(), P::kColLabel);
    EXPECT_TRUE(f.ui.Boxes().empty());
    // Tab at the end of a row without its file leaves the sheet.
    ASSERT_TRUE(g.UserClick(3, P::kColComment));
    ASSERT_TRUE(g.UserPressKey(kKeyTab));
    EXPECT_EQ(g.CurrentRow(), 3);
    EXPECT_TRUE(f.component->Dialog().Window().Get<CButton>(IDC_ADVANCED).HasFocus());
    // Placeholders of the Label and Comments columns.
    ASSERT_TRUE(g.UserBeginEdit(3, P::kColComment));
    EXPECT_EQ(g.EditText(), "");
    ASSERT_TRUE(g.UserMoveTo(3, P::kColLabel));
    EXPECT_EQ(f.Text(3, P::kColComment), "(optional)");
}

TEST(TraceSheet, LabelsAreUniqueAcrossTheInjectionAndClockPages) {
    test::CRegisterFixtureOptions options;
    options.realPages = {PageId::Injection};
    CTraceFixture f(options);
    f.Clock().usedLabels = {"clk1"};
    auto* injection = dynamic_cast<CRegInjectionPage*>(f.Module().Page(PageId::Injection));
    ASSERT_NE(injection, nullptr);
    const int row = f.AddRow("TXREG", "", "a.txt");
    ASSERT_TRUE(f.Grid().UserEdit(row, P::kColLabel, "trc1"));
    EXPECT_EQ(f.Text(row, P::kColLabel), "trc1");
    EXPECT_FALSE(injection->IsLabelUsed("trc1", -1));
    EXPECT_TRUE(f.page->IsLabelUsed("trc1", -1));

    ASSERT_TRUE(f.Grid().UserEdit(row, P::kColLabel, "clk1"));
    EXPECT_EQ(f.Text(row, P::kColLabel), "clk1");  // left for the user to correct
    EXPECT_EQ(f.BoxTexts(), std::vector<std::string>{"This label is already being used."});

    // The injection page refuses the trace page's label, and the reverse.
    ASSERT_TRUE(f.Grid().UserEdit(row, P::kColLabel, "trc1"));
    f.ShowTab(injection);
    CGrid& ig = injection->Sheet().Grid();
    ig.UserClick(1, CRegInjectionPage::kColRegister);
    ASSERT_TRUE(ig.UserClick(1, CRegInjectionPage::kColRegister));
    ASSERT_TRUE(ig.UserEdit(1, CRegInjectionPage::kColFile, "in.txt"));
    f.ui.ClearRecords();
    ASSERT_TRUE(ig.UserEdit(1, CRegInjectionPage::kColLabel, "trc1"));
    EXPECT_EQ(ig.Text(1, CRegInjectionPage::kColLabel), "trc1");
    EXPECT_EQ(f.BoxTexts(), std::vector<std::string>{
                                "This label is already being used. It is the label of row 1 of Register Trace."});
    ASSERT_TRUE(ig.UserEdit(1, CRegInjectionPage::kColLabel, "inj1"));
    f.ShowTab(f.page);
    f.ui.ClearRecords();
    ASSERT_TRUE(f.Grid().UserEdit(row, P::kColLabel, "inj1"));
    EXPECT_EQ(f.Text(row, P::kColLabel), "inj1");
    EXPECT_EQ(f.BoxTexts(), std::vector<std::string>{
                                "This label is already being used. It is the label of row 1 of Register Injection."});
}

TEST(TraceSheet, TheBrowseButtonMayNameANewTraceFile) {
    test::CScratchDir project;
    test::CRegisterFixtureOptions options;
    options.project = project.Path().string();
    CTraceFixture f(options);
    const int row = f.NewRow();
    f.ui.ChooseFileNext(project.File("trace_out.txt"));
    ASSERT_TRUE(f.Grid().UserPressCellButton(row, P::kColFile));
    EXPECT_EQ(f.Text(row, P::kColFile), "trace_out.txt");
    f.ui.ChooseFileNext(project.File("other.txt"));
    ASSERT_TRUE(f.Grid().UserPressCellButton(row, P::kColFile));
    ASSERT_EQ(f.ui.FileDialogs().size(), 2u);
    const FileDialogRequest& first = f.ui.FileDialogs()[0].request;
    EXPECT_FALSE(first.mustExist);
    EXPECT_EQ(first.initialFile, "");
    EXPECT_EQ(first.initialFolder, project.Path().string());
    EXPECT_EQ(first.defaultSuffix, "txt");
    EXPECT_EQ(f.ui.FileDialogs()[1].request.initialFile, "trace_out.txt");
}

TEST(TraceSheet, ApplySendsTheTraceProcesses) {
    CTraceFixture f;
    CGrid& g = f.Grid();
    f.AddRow("TXREG", "", "tx.txt");
    const int variable = f.AddRow("count", "PC = ", "count.txt", "main");
    ASSERT_TRUE(g.UserEdit(variable, P::kColWidth, "16"));
    ASSERT_TRUE(g.UserChooseValue(variable, P::kColFormat, "Dec"));
    ASSERT_TRUE(g.UserEdit(variable, P::kColLabel, "counts"));
    ASSERT_TRUE(g.UserEdit(variable, P::kColComment, "every pass of main"));
    const int address = f.AddRow("20", "PC = ", "mem.txt", "1a");
    f.NewRow();  // still browsing: left out
    EXPECT_EQ(f.Text(address, P::kColRegister), "020");

    f.component->Dialog().ApplyCommand();
    ASSERT_TRUE(f.host->AttachedBuffer());
    EXPECT_EQ(*f.host->AttachedBuffer(), Lines({"",
                                                "configuration for \"demo8\" is",
                                                "    shared label main;",
                                                "    shared variable count;",
                                                "end configuration;",
                                                "",
                                                "",
                                                "testbench for \"demo8\" is",
                                                "begin",
                                                "    // Register Trace",
                                                "    process is",
                                                "    begin",
                                                "        accessout(\"tx.txt\", hex_mode, TXREG);",
                                                "        wait;",
                                                "    end process;",
                                                "",
                                                "    // every pass of main",
                                                "    counts: process is",
                                                "    begin",
                                                "        triggerout_gpr(\"count.txt\", dec_mode, count, main, 16);",
                                                "        wait;",
                                                "    end process counts;",
                                                "",
                                                "    // Register Trace",
                                                "    process is",
                                                "    begin",
                                                "        triggerout_gpr(\"mem.txt\", hex_mode, 16#020#, 16#001A#, 1);",
                                                "        wait;",
                                                "    end process;",
                                                "",
                                                "end testbench;",
                                                ""}));
}

TEST(TraceSheet, NewProgramSymbolsRefreshPcValuesAndTheRegisterList) {
    CTraceFixture f;
    const int row = f.AddRow("PORTC", "PC = ", "a.txt", "isr");
    f.host->SetSymbols({{"loop", 6, 0}});
    f.host->RaiseHostEvent(6);
    EXPECT_EQ(f.Text(row, P::kColPcValue), "0000");  // "isr" holds no hex digit
    EXPECT_EQ(f.Grid().ColumnList(P::kColRegister), "TXREG|PORTB|PORTC|LATB|CCPR1L");
    LabelSet labels, symbols;
    f.page->CollectCodeLabels(labels);
    f.page->CollectDataSymbols(symbols);
    EXPECT_TRUE(labels.empty());
    EXPECT_TRUE(symbols.empty());
}

// ---------------------------------------------------------------- the section

TEST(TraceSection, ASaveWritesTheRowsWithAFileInEightLines) {
    CTraceFixture f;
    CGrid& g = f.Grid();
    const int pc = f.AddRow("PORTC", "PC = ", "a.txt", "1a");
    ASSERT_TRUE(g.UserEdit(pc, P::kColLabel, "trc1"));
    const int browsing = f.AddRow("TXREG", "", "b.txt");
    f.AddRow("TXREG", "", "c.txt");
    ASSERT_TRUE(g.UserEdit(browsing, P::kColFile, "Browse for Filename"));
    const std::string section = Lines(
        {"## RESPONSEFILE", "trc1",  "PORTC",  "PC = ", "001A", "1",     "a.txt", "Hex",        "(optional)", "--",
         "(optional)",      "TXREG", "Demand", "",      "1",    "c.txt", "Hex",   "(optional)", "--",         "&"});
    EXPECT_EQ(f.Section(), section);

    CTraceFixture again;
    ASSERT_TRUE(again.Load(section));
    EXPECT_EQ(again.Section(), section);
    EXPECT_EQ(again.page->LastDefinedRow(), 2);
    EXPECT_EQ(again.page->TriggerCode(1), 1);
    EXPECT_EQ(again.page->TriggerCode(2), 0);
}

TEST(TraceSection, EveryLayoutOfOlderWorkbooks) {
    struct Case {
        const char* version;
        std::string section;
    };
    const Case cases[] = {
        {"v1.10.00", Lines({"## RESPONSEFILE", "trc1", "PORTC", "a.txt", "Hex", "PC = 1A", "--", "(optional)", "TXREG",
                            "b.txt", "Dec", "Demand", "--", "&"})},
        {"v1.20.50", Lines({"## RESPONSEFILE", "trc1", "PORTC", "PC = ", "1A", "a.txt", "Hex", "", "--", "(optional)",
                            "TXREG", "Demand", "", "b.txt", "Dec", "", "--", "&"})},
        {"v1.30.00", Lines({"## RESPONSEFILE", "trc1", "PORTC", "PC = ", "1A", "a.txt", "Hex", "", "--", "(optional)",
                            "TXREG", "Demand", "", "b.txt", "Dec", "", "--", "&"})},
        {"v2.00.01", Lines({"## RESPONSEFILE", "trc1",  "PORTC",  "PC = ", "1A", "1",     "a.txt", "Hex", "",   "--",
                            "(optional)",      "TXREG", "Demand", "",      "1",  "b.txt", "Dec",   "",    "--", "&"})},
    };
    for (const Case& c : cases) {
        CTraceFixture f;
        ASSERT_TRUE(f.Load("## STIMULUSFILE\n&\n" + c.section, c.version)) << c.version;
        EXPECT_EQ(f.RowTexts(1), (Row{"trc1", "PORTC", "PC = ", "1A", "1", "a.txt", "Hex", ""})) << c.version;
        EXPECT_EQ(f.RowTexts(2), (Row{"(optional)", "TXREG", "Demand", "", "1", "b.txt", "Dec", ""})) << c.version;
        EXPECT_EQ(f.page->TriggerCode(1), 1) << c.version;
        EXPECT_EQ(f.page->TriggerCode(2), 0) << c.version;
        EXPECT_EQ(f.page->LastDefinedRow(), 2) << c.version;
        EXPECT_TRUE(f.ui.Boxes().empty()) << c.version;  // traces migrate silently
    }
}

TEST(TraceSection, TriggerTextsOfTheLaterLayoutsAndSectionsThatEndEarly) {
    CTraceFixture f;
    ASSERT_TRUE(f.Load(Lines({"## RESPONSEFILE", "a", "TXREG", "Later", "", "1", "a.txt", "Hex", "x", "--", "b",
                              "PORTC", "PC = ", "0010", "1", "b.txt", "Hex", "y"})));
    EXPECT_EQ(f.page->TriggerCode(1), 1);  // anything but "Demand"
    EXPECT_EQ(f.RowTexts(2), (Row{"b", "PORTC", "PC = ", "0010", "1", "b.txt", "Hex", "y"}));
    EXPECT_EQ(f.page->LastDefinedRow(), 2);

    ASSERT_TRUE(
        f.Load(Lines({"## RESPONSEFILE", "a", "TXREG", "Demand", "", "1", "a.txt", "Hex", "x", "--", "b", "PORTC"})));
    EXPECT_EQ(f.page->LastDefinedRow(), 1);  // a record cut off is not a row
    EXPECT_EQ(f.Text(2, P::kColLabel), "");

    const std::string before = f.Section();
    EXPECT_FALSE(f.Load("## RESPONSEFILE\nz\nTXREG\nDemand\n\n1\nz.txt\nHex\n\n--\n&\n", "v2.00.02"));
    EXPECT_FALSE(f.Load("## STIMULUSFILE\n&\n"));
    EXPECT_EQ(f.Section(), before);
}

// ---------------------------------------------------------------- the workbook file

// Both register pages in one component, as the workbook file sees them.
struct CBothPages : CTraceFixture {
    static test::CRegisterFixtureOptions Options() {
        test::CRegisterFixtureOptions options;
        options.realPages = {PageId::Injection};
        return options;
    }
    CBothPages() : CTraceFixture(Options()) {}
    CRegInjectionPage& Injection() { return *dynamic_cast<CRegInjectionPage*>(Module().Page(PageId::Injection)); }
    std::string InjectionSection() {
        CStringWriter out;
        Injection().SaveSection(out);
        return out.Take();
    }
};

std::string WorkbookHeader(const std::string& format) {
    return "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n## FORMAT:  " + format +
           "\r\n## DEVICE:  DEMO8\r\n\r\n";
}

TEST(RegisterPages, AWorkbookWithBothPagesLoadsAsItWasSaved) {
    test::CScratchDir dir;
    CBothPages f;
    f.AddRow("PORTC", "PC = ", "out.txt", "main");
    const std::string injection = Lines(
        {"## STIMULUSFILE", "inj1", "PORTB", "PC = ", "0010", "1", "in.txt", "Hex", "Yes", "(optional)", "--", "&"});
    CLineReader in(injection);
    ASSERT_TRUE(f.Injection().LoadSection(in, SectionLayout::InjectionCurrent));
    const std::string trace = f.Section();
    ASSERT_TRUE(SaveWorkbook(f.Module(), dir.File("both.sbs")));
    EXPECT_NE(dir.Read("both.sbs").find(ToCrlf(injection + trace)), std::string::npos);

    f.component->Dialog().NewCommand();
    EXPECT_FALSE(f.page->HasData());
    EXPECT_FALSE(f.Injection().HasData());
    ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("both.sbs")));
    EXPECT_EQ(f.InjectionSection(), injection);
    EXPECT_EQ(f.Section(), trace);
}

TEST(RegisterPages, AVersion12050WorkbookTakesBothOlderLayouts) {
    test::CScratchDir dir;
    dir.Write("old.sbs", WorkbookHeader("v1.20.50") +
                             "## PINREGACTIONS\r\ncyc\r\nNo Repeat\r\n--\r\n&\r\n"
                             "## ADVPINREGACTIONS\r\n--\r\n&\r\n--\r\n&\r\n## CLOCK\r\n&\r\n"
                             "## STIMULUSFILE\r\n(optional)\r\nRCREG\r\nDemand\r\n\r\nrx.txt\r\nHex\r\nYes\r\n"
                             "\r\n--\r\n&\r\n"
                             "## RESPONSEFILE\r\ntrc\r\nTXREG\r\nDemand\r\n\r\ntx.txt\r\nRaw\r\nsent\r\n--\r\n&\r\n");
    CBothPages f;
    ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("old.sbs")));
    EXPECT_EQ(f.InjectionSection(), Lines({"## STIMULUSFILE", "(optional)", "RCREG", "Message", "", "1", "rx.txt",
                                           "Pkt", "Yes", "", "--", "&"}));
    EXPECT_EQ(f.Section(),
              Lines({"## RESPONSEFILE", "trc", "TXREG", "Demand", "", "1", "tx.txt", "Raw", "sent", "--", "&"}));
    ASSERT_EQ(f.ui.Boxes().size(), 1u);
    EXPECT_EQ(f.ui.Boxes()[0].text, CRegInjectionPage::MigrationMessage("RCREG"));
}

// ---- the check

TEST(TraceFindings, OnlyARowWithoutAFileIsReported) {
    CTraceFixture f;
    // A trace file is written by the simulation: one not there yet is no finding.
    const int written = f.AddRow("TXREG", "", "not-yet.txt");
    ASSERT_TRUE(f.Grid().UserEdit(written, P::kColLabel, "out"));
    const int browsing = f.NewRow();
    ASSERT_TRUE(f.Grid().UserEdit(browsing, P::kColLabel, "later"));
    EXPECT_EQ(f.Findings(),
              std::vector<std::string>{
                  "RESPONSEFILE row 2 not-ready: not ready: no file is chosen; the testbench leaves the row out"});
    EXPECT_EQ(f.ProcessNames(), std::vector<std::string>{"RESPONSEFILE row 1 out"});
}

}  // namespace
}  // namespace pulsebook
