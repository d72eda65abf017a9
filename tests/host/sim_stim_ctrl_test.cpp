// The simulation host's stimulus controller: the same device facts as the
// bench host, testbenches compiled and run, refusals through the component's
// own messages, fired processes started at the current cycle, and file names
// resolved in the folders the run was given.
#include <gtest/gtest.h>

#include <filesystem>

#include "component/pulsebook_dlg.h"
#include "component/vcd_waveforms.h"
#include "core/labels.h"
#include "files/workbook_file.h"
#include "host/port_register.h"
#include "host/sim/sim_stim_ctrl.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "sheets/asynch/asynch_page.h"
#include "tests/support/embedding_fixture.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

std::vector<std::string> Names(IStimCtrl& ctrl, unsigned kind) {
    std::shared_ptr<IEnumStimSignals> e;
    std::vector<std::string> out;
    if (Failed(ctrl.GetStimNames(kind, e))) return {"<fail>"};
    std::shared_ptr<IStimSignal> s;
    unsigned n = 0;
    while (Succeeded(e->Next(1, s, n)) && n == 1) {
        std::u16string name;
        unsigned bits = 0;
        s->Name(name);
        s->BitLen(bits);
        out.push_back(Narrow(name) + "/" + std::to_string(bits));
    }
    return out;
}

// What a run showed: its reports and signal changes, as "CYCLE text".
struct CSeen {
    std::vector<std::string> reports, changes, errors;
    void Watch(CSimStimCtrl& ctrl) {
        ctrl.onReport = [this](const sim::CReport& r) {
            reports.push_back(std::to_string(r.cycle) + " " + std::string(r.text));
        };
        ctrl.onChange = [this](const sim::CSignalChange& c) {
            changes.push_back(std::to_string(c.cycle) + " " + std::string(c.signal) + "=" + std::to_string(c.value));
        };
        ctrl.onError = [this](const sim::CRunError& e) { errors.push_back(e.Text()); };
    }
};

using Lines = std::vector<std::string>;

TEST(SimStimCtrl, ServesTheDeviceFactsTheBenchHostServes) {
    for (const char* device : {"demo8", "demo16"}) {
        auto host = CBenchHost::Create(test::DemoDevice(device));
        auto bench = host->StimCtrl();
        CSimStimCtrl sim(host, {});
        for (unsigned kind : {4u, 7u, 8u, 11u, 15u, 99u}) EXPECT_EQ(Names(sim, kind), Names(*bench, kind)) << kind;
        for (const char16_t* name : {u"PORTB", u"PORTB.RB", u"RB0", u"ADRESH", u"NOPE", u""}) {
            unsigned t1 = 0, w1 = 0, t2 = 0, w2 = 0;
            EXPECT_EQ(sim.GetSFRFieldType(name, t1, w1), bench->GetSFRFieldType(name, t2, w2));
            EXPECT_EQ(std::pair(t1, w1), std::pair(t2, w2));
            int p1 = -1, p2 = -1;
            EXPECT_EQ(sim.IsPinOrSFR(name, p1), bench->IsPinOrSFR(name, p2));
            EXPECT_EQ(p1, p2);
            EXPECT_EQ(sim.GetSFRType(name, t1), bench->GetSFRType(name, t2));
        }
        for (unsigned address : {0x06u, 0x1Eu, 0x7777u}) {
            std::u16string n1, n2;
            EXPECT_EQ(sim.GetSFRName(address, n1), bench->GetSFRName(address, n2));
            EXPECT_EQ(n1, n2);
        }
        for (const char16_t* word : {u"process", u"wait", u"blink", u"triggerin"}) {
            int r1 = -1, r2 = -1;
            EXPECT_EQ(sim.IsKDXReservedWord(word, r1), bench->IsKDXReservedWord(word, r2));
            EXPECT_EQ(r1, r2) << Narrow(word);
        }
        sim.WriteSimMessage(u"to the output window");
        EXPECT_EQ(host->SimMessages(), Lines{"to the output window"}) << "the bench host's own window";
    }
}

TEST(SimStimCtrl, TheCheckersFactsAreTheDevicesOwn) {
    CDeviceDescription device = test::DemoDevice();
    device.sfrs.push_back({.name = "WIDE", .address = 0x70, .type = 120, .width = 0});
    device.fields.push_back({.name = "WIDE.LOW", .address = std::nullopt, .type = 101, .width = 0});
    device.symbols = {{.name = "main", .kind = 6, .flags = 0},
                      {.name = "count", .kind = 1, .flags = 0},
                      {.name = "other", .kind = 9, .flags = 0}};
    const kdx::CDeviceFacts facts = DeviceFactsOf(device);
    EXPECT_EQ(facts.name, "DEMO8");
    EXPECT_EQ(facts.instructionCyclePs, 1'000'000u);
    EXPECT_EQ(facts.programHigh, 0x1FFFu);
    const auto find = [&](const std::string& name) -> const kdx::CSignalFact* {
        for (const auto& f : facts.signals)
            if (f.name == name) return &f;
        return nullptr;
    };
    struct Case {
        const char* name;
        kdx::ESignalKind kind;
        uint32_t width;
        std::optional<uint32_t> address;
        bool messages;
    } cases[] = {
        {"RB0", kdx::ESignalKind::Pin, 1, std::nullopt, false}, {"PORTB", kdx::ESignalKind::Register, 8, 0x06, false},
        {"PORTB.RB", kdx::ESignalKind::Field, 8, 0x06, false},  // at its register's address
        {"RCREG", kdx::ESignalKind::Register, 8, 0x1A, true},   // takes packets
        {"WIDE", kdx::ESignalKind::Register, 8, 0x70, false},   // no width: the data word's
        {"WIDE.LOW", kdx::ESignalKind::Field, 1, 0x70, false},
    };
    for (const Case& c : cases) {
        const kdx::CSignalFact* f = find(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->kind, c.kind) << c.name;
        EXPECT_EQ(f->width, c.width) << c.name;
        EXPECT_EQ(f->address, c.address) << c.name;
        EXPECT_EQ(f->takesMessages, c.messages) << c.name;
    }
    ASSERT_EQ(facts.codeSymbols.size(), 1u);
    EXPECT_EQ(facts.codeSymbols[0].name, "main");
    ASSERT_EQ(facts.dataSymbols.size(), 1u);
    EXPECT_EQ(facts.dataSymbols[0].name, "count");
    device.hasSymbolTable = false;
    EXPECT_TRUE(DeviceFactsOf(device).codeSymbols.empty()) << "a host without a symbol table names none";
}

const char16_t* const kBlink =
    u"testbench for \"demo8\" is\nbegin\n"
    u"    process is\n    begin\n"
    u"        RB0 <= '1';\n        report \"up\";\n        wait for 5 ic;\n"
    u"        RB0 <= '0';\n        report \"down\";\n        wait;\n"
    u"    end process;\nend testbench;\n";

TEST(SimStimCtrl, AnAttachedTextRunsAndARefusedOneLeavesItAsItWas) {
    auto host = CBenchHost::Create(test::DemoDevice());
    CSimStimCtrl ctrl(host, {});
    CSeen seen;
    seen.Watch(ctrl);
    ASSERT_EQ(ctrl.AttachKDXBuf(kBlink), Status::Ok) << testing::PrintToString(host->SimMessages());
    EXPECT_EQ(ctrl.Attached(), CSimStimCtrl::Source::Text);
    EXPECT_EQ(ctrl.Engine().RunToEnd(100), sim::ERunEnd::Finished);
    EXPECT_EQ(seen.reports, (Lines{"0 up", "5 down"}));
    EXPECT_EQ(seen.changes, (Lines{"0 RB0=1", "5 RB0=0"}));
    EXPECT_TRUE(host->SimMessages().empty());

    // Two faults, each told with its line and column; the call fails.
    EXPECT_EQ(ctrl.AttachKDXBuf(u"testbench for \"demo8\" is\nbegin\n    process is\n    begin\n"
                                u"        NOPE <= '1';\n        wait until RB0 == \"x;\n"),
              Status::Fail);
    const Lines told = host->SimMessages();
    ASSERT_GE(told.size(), 2u) << testing::PrintToString(told);
    for (const std::string& line : told) EXPECT_EQ(line.rfind("(applied testbench):", 0), 0u) << line;
    EXPECT_NE(told[0].find(":5:9: "), std::string::npos) << told[0];
    EXPECT_EQ(ctrl.Attached(), CSimStimCtrl::Source::Text) << "the refused text replaced nothing";

    ctrl.DetachKDX();  // not what is attached: nothing changes
    EXPECT_EQ(ctrl.Attached(), CSimStimCtrl::Source::Text);
    ctrl.DetachKDXBuf();
    EXPECT_EQ(ctrl.Attached(), CSimStimCtrl::Source::None);
}

TEST(SimStimCtrl, AFiredTextStartsAtTheCurrentCycle) {
    auto host = CBenchHost::Create(test::DemoDevice());
    CSimStimCtrl ctrl(host, {});
    CSeen seen;
    seen.Watch(ctrl);
    ASSERT_EQ(ctrl.AttachKDXBuf(kBlink), Status::Ok);
    ctrl.Engine().RunUntil(37);
    ASSERT_EQ(ctrl.Engine().Cycle(), 37u);
    ASSERT_EQ(ctrl.AppendKDX(u"testbench for \"demo8\" is\nbegin\n    process is\n    begin\n"
                             u"        RB1 <= '1';\n        wait for 2 ic;\n        RB1 <= '0';\n        wait;\n"
                             u"    end process;\nend testbench;\n"),
              Status::Ok);
    ctrl.Engine().RunToEnd(100);
    EXPECT_EQ(seen.changes, (Lines{"0 RB0=1", "5 RB0=0", "37 RB1=1", "39 RB1=0"}));

    EXPECT_EQ(ctrl.AppendKDX(u"testbench for \"demo8\" is\nbegin\n    process is\n"), Status::Fail);
    ASSERT_FALSE(host->SimMessages().empty());
    EXPECT_EQ(host->SimMessages()[0].rfind("(fired testbench 2):", 0), 0u) << host->SimMessages()[0];
}

TEST(SimStimCtrl, FilesResolveInTheAttachedFilesFolderOrTheProjectNeverTheCurrentDirectory) {
    test::CScratchDir dir;
    std::filesystem::create_directories(dir.File("kdx"));
    std::filesystem::create_directories(dir.File("project"));
    const std::string reader =
        "testbench for \"demo8\" is\nbegin\n    process is\n"
        "        file f : text;\n        variable l : line;\n        variable s : file_open_status;\n"
        "        variable w : string;\n"
        "    begin\n        file_open(s, f, \"where.txt\", read_mode);\n"
        "        if s == open_ok then\n            readline(f, l);\n            read(l, w);\n            report w;\n"
        "        else\n            report \"none\";\n        end if;\n        wait;\n"
        "    end process;\nend testbench;\n";
    dir.Write("kdx/where.txt", "beside\n");
    dir.Write("project/where.txt", "project\n");
    dir.Write("where.txt", "data\n");
    dir.Write("kdx/t.kdx", reader);

    auto host = CBenchHost::Create(test::DemoDevice());
    CSimStimCtrl ctrl(host, {.dataFolder = dir.Path().string()});
    CSeen seen;
    seen.Watch(ctrl);
    const std::string before = CurrentDirectory();
    ASSERT_EQ(ctrl.AttachKDX(Widen(dir.File("kdx/t.kdx"))), Status::Ok) << testing::PrintToString(host->SimMessages());
    EXPECT_EQ(ctrl.Attached(), CSimStimCtrl::Source::File);
    ctrl.Engine().RunToEnd(10);
    ASSERT_EQ(ctrl.AttachKDXBuf(Widen(reader)), Status::Ok);
    ctrl.Engine().RunToEnd(10);
    host->SetProjectFolder(dir.File("project"));
    ASSERT_EQ(ctrl.AttachKDXBuf(Widen(reader)), Status::Ok);
    ctrl.Engine().RunToEnd(10);
    // A project folder named relatively is taken from the data folder, wherever the process has moved to since.
    host->SetProjectFolder("project");
    ASSERT_TRUE(SetCurrentDirectory(dir.File("kdx")));
    ASSERT_EQ(ctrl.AttachKDXBuf(Widen(reader)), Status::Ok);
    ctrl.Engine().RunToEnd(10);
    ASSERT_TRUE(SetCurrentDirectory(before));
    EXPECT_EQ(seen.reports, (Lines{"0 beside", "0 data", "0 project", "0 project"}));

    EXPECT_EQ(ctrl.AttachKDX(Widen(dir.File("kdx/gone.kdx"))), Status::Fail);
    ASSERT_EQ(host->SimMessages().size(), 1u);
    EXPECT_EQ(host->SimMessages()[0], dir.File("kdx/gone.kdx") + ": No such file or directory");
}

TEST(SimStimCtrl, TheBenchHostRecordsWhatTheEngineTookWhenAsked) {
    auto host = CBenchHost::Create(test::DemoDevice());
    CSimStimCtrl ctrl(host, {.recordOnBench = true});
    ASSERT_EQ(ctrl.AttachKDXBuf(kBlink), Status::Ok);
    ASSERT_TRUE(host->AttachedBuffer());
    EXPECT_EQ(*host->AttachedBuffer(), Narrow(kBlink));
    EXPECT_EQ(ctrl.AttachKDXBuf(u"testbench"), Status::Fail);
    EXPECT_EQ(*host->AttachedBuffer(), Narrow(kBlink)) << "a refused text is not recorded";
    ASSERT_EQ(ctrl.AppendKDX(kBlink), Status::Ok);
    EXPECT_EQ(host->CallsOf("AppendKDX"), Lines{Narrow(kBlink)});
    ctrl.DetachKDXBuf();
    EXPECT_EQ(host->AttachedBuffer(), nullptr);

    CSimStimCtrl quiet(host, {});
    host->ClearCalls();
    ASSERT_EQ(quiet.AttachKDXBuf(kBlink), Status::Ok);
    EXPECT_TRUE(host->CallsOf("AttachKDXBuf").empty()) << "not asked: the engine alone holds it";
}

TEST(SimStimCtrl, OperationsTheDeviceFileMakesFailFailHereToo) {
    CDeviceDescription device = test::DemoDevice();
    device.failing = {"AttachKDXBuf", "AppendKDX", "AttachKDX", "DetachKDX"};
    auto host = CBenchHost::Create(device);
    CSimStimCtrl ctrl(host, {});
    EXPECT_EQ(ctrl.AttachKDXBuf(kBlink), Status::Fail);
    EXPECT_EQ(ctrl.AppendKDX(kBlink), Status::Fail);
    EXPECT_EQ(ctrl.AttachKDX(u"/x.kdx"), Status::Fail);
    EXPECT_EQ(ctrl.DetachKDX(), Status::Fail);
    EXPECT_TRUE(host->SimMessages().empty());
}

// ---- through the component

const std::string kHeader =
    "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n## FORMAT:  v2.00.01\r\n"
    "## DEVICE:  DEMO8\r\n\r\n";

std::string Crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

// Made before the embedding, whose controller writes into it.
struct CScratch {
    test::CScratchDir dir;
};

struct CRunFixture : CScratch, test::CEmbeddingFixture {
    explicit CRunFixture(CDeviceDescription device = test::DemoDevice(),
                         std::optional<std::string> project = std::nullopt)
        : CEmbeddingFixture({.device = std::move(device),
                             .projectFolder = std::move(project),
                             // What the stimulus writes goes to the scratch folder, never the project's.
                             .stimCtrl =
                                 [out = dir.Path().string()](const std::shared_ptr<CBenchHost>& h) {
                                     return std::make_shared<CSimStimCtrl>(h, CSimRunOptions{.outputFolder = out});
                                 }},
                            CreateStandardPage) {
        ctrl = dynamic_cast<CSimStimCtrl*>(embedding.StimCtrl().get());
        embedding.Embed();
        seen.Watch(*ctrl);
    }
    void Load(const std::string& sections) {
        dir.Write("w.sbs", kHeader + sections);
        ASSERT_TRUE(LoadWorkbook(Module(), dir.File("w.sbs"))) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const auto& b : ui.Boxes()) out.push_back(b.title + ": " + b.text);
        return out;
    }

    CSimStimCtrl* ctrl = nullptr;
    CSeen seen;
};

TEST(SimStimCtrlComponent, ATestbenchTheEngineRefusesIsTheComponentsOwnFailure) {
    // A timetable in microseconds on a device that gives no instruction-cycle
    // time: the simulator cannot tell when its waits end.
    CDeviceDescription device = test::DemoDevice();
    device.instructionCyclePs.reset();
    CRunFixture f(device);
    f.Load(Crlf({"## PINREGACTIONS", "us", "No Repeat", "RB0", "--", "0", "1", "--", "20", "0", "--", "&"}));
    f.host->ClearCalls();
    f.Dialog().ApplyCommand();
    EXPECT_FALSE(f.Module().workbook.applied);
    EXPECT_EQ(f.Boxes(), Lines{"Stimulus: Failed to send synchronous stimulus to simulator."});
    // Every wait the engine cannot count, with its line and column in the applied text.
    EXPECT_EQ(f.host->SimMessages(),
              (Lines{"(applied testbench):10:18: the device has no instruction cycle time, so 0 us cannot be turned "
                     "into cycles; write the time in ic",
                     "(applied testbench):13:18: the device has no instruction cycle time, so 20 us cannot be turned "
                     "into cycles; write the time in ic",
                     "Failed to apply synchronous stimulus."}));
    EXPECT_EQ(f.ctrl->Attached(), CSimStimCtrl::Source::None);

    // The same device told its cycle time takes the same table.
    device.instructionCyclePs = 1'000'000;
    f.host->ChangeDevice(device);
    f.Dialog().ApplyCommand();
    EXPECT_TRUE(f.Module().workbook.applied) << testing::PrintToString(f.host->SimMessages());
    f.ctrl->Engine().RunToEnd(100);
    EXPECT_EQ(f.seen.changes, (Lines{"0 RB0=1", "20 RB0=0"}));
}

TEST(SimStimCtrlComponent, FireStartsTheRowsProcessAtTheCurrentCycle) {
    CRunFixture f;
    f.Load(Crlf({"## PINREGACTIONS", "cyc", "No Repeat", "RB0",      "--", "0", "1",  "--", "40", "0", "--", "&",
                 "## ASYNCH",        "Pin", "RB1",       "Set High", "",   "",  "-1", "--", "&"}));
    f.Dialog().ApplyCommand();
    ASSERT_TRUE(f.Module().workbook.applied) << testing::PrintToString(f.host->SimMessages());
    f.ctrl->Engine().RunUntil(25);
    auto* asynch = dynamic_cast<CAsynchPage*>(f.Module().Page(PageId::Asynch));
    ASSERT_TRUE(asynch->PressFire(1)) << testing::PrintToString(f.Boxes());
    f.ctrl->Engine().RunToEnd(1000);
    EXPECT_EQ(f.seen.changes, (Lines{"0 RB0=1", "25 RB1=1", "40 RB0=0"}));
    EXPECT_TRUE(f.seen.errors.empty());
}

std::string Bits(uint64_t value, unsigned width) {
    std::string bits(width, '0');
    for (unsigned b = 0; b < width; ++b)
        if ((value >> b) & 1) bits[width - 1 - b] = '1';
    return bits;
}

std::string Text(const std::vector<CTimingChange>& changes) {
    std::string text;
    for (const CTimingChange& c : changes) text += std::to_string(c.cycle) + ":" + c.bits + " ";
    return text;
}

// The demo's timetable and clocks as the engine runs them, against the
// timing model the Timing dock and the waveform export draw from the pages:
// each signal the model has changes at the same cycles to the same values.
// A timetable in ns on the 62.5 ns device, its waits not whole cycles (each
// is counted on its own), repeating from its second row after a delay of
// 50 ns, beside two clocks.
const std::string kOddTimes = Crlf({
    "## PINREGACTIONS",
    "ns",
    "50",
    "1",
    "RB0",
    "PORTB",
    "--",
    "0",
    "1",
    "00",
    "--",
    "100",
    "0",
    "3C",
    "--",
    "250",
    "1",
    "X",
    "--",
    "330",
    "X",
    "FF",
    "--",
    "&",
    "## CLOCK",
    "hb",
    "RB2",
    "Always",
    "Never",
    "Low",
    "3",
    "2",
    "",
    "--",
    "",
    "RC0",
    "10 cyc",
    "40 cyc",
    "High",
    "1",
    "2",
    "",
    "--",
    "&",
});

TEST(SimStimCtrlComponent, TheRunDrivesWhatTheTimingModelDrawsOfTheTimetableAndTheClocks) {
    const std::string workbooks = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks";
    struct Case {
        const char* device;
        std::string workbook;  // a path, or the sections of a DEMO16 workbook
        uint64_t window;
    } cases[] = {
        {"demo8", workbooks + "/demo.sbs", 1000},
        {"demo8", workbooks + "/demo.sbs", 5000},
        {"demo16", kOddTimes, 300},
        {"demo16", kOddTimes, 3000},
    };
    for (const Case& c : cases) {
        CRunFixture f(test::DemoDevice(c.device), workbooks);
        if (c.workbook.starts_with("##")) {
            f.dir.Write("w.sbs",
                        "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n"
                        "## FORMAT:  v2.00.01\r\n## DEVICE:  DEMO16\r\n\r\n" +
                            c.workbook);
            ASSERT_TRUE(LoadWorkbook(f.Module(), f.dir.File("w.sbs")));
        } else {
            ASSERT_TRUE(LoadWorkbook(f.Module(), c.workbook));
        }
        const CTimingModel model =
            BuildTimingModel(f.Module(), {.cycles = c.window, .cyclePs = f.host->Device().instructionCyclePs});
        ASSERT_EQ(model.error, "");
        ASSERT_GE(model.signals.size(), 3u);

        std::map<std::string, std::vector<CTimingChange>> run;
        f.ctrl->onChange = [&](const sim::CSignalChange& change) {
            auto& changes = run[std::string(change.signal)];
            const std::string bits = Bits(change.value, change.width);
            if (!changes.empty() && changes.back().cycle == change.cycle)
                changes.back().bits = bits;
            else
                changes.push_back({change.cycle, bits});
        };
        f.Dialog().ApplyCommand();
        ASSERT_TRUE(f.Module().workbook.applied) << testing::PrintToString(f.host->SimMessages());
        f.ctrl->Engine().RunUntil(c.window);
        EXPECT_TRUE(f.seen.errors.empty()) << testing::PrintToString(f.seen.errors);
        for (const CTimingSignal& s : model.signals) {
            // The model names a timetable column by its title; the process
            // addresses a whole port register as its field (PORTC as PORTC.RC).
            std::string driven = s.name;
            PortRegisterField(s.name, driven);
            std::vector<CTimingChange> ran;
            for (const CTimingChange& change : run[driven])
                if (change.cycle < c.window && (ran.empty() || ran.back().bits != change.bits)) ran.push_back(change);
            EXPECT_EQ(Text(ran), Text(s.changes)) << s.name << " on " << c.device << " in " << c.window << " cycles";
        }
    }
}

}  // namespace
}  // namespace pulsebook
