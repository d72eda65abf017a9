// The demo workbook's testbench, as Apply hands it over, runs on both demo
// devices without a run-time error: with no program trace (the PC-triggered
// and demand-triggered rows are named in the notices), and with a trace in
// which the program reaches its labels and reads and writes its registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/big_workbook.h"
#include "component/pulsebook_dlg.h"
#include "files/workbook_file.h"
#include "host/bench/bench_embedding.h"
#include "host/sim/device_facts.h"
#include "platform/file_io.h"
#include "sheets/timing/timing_model.h"
#include "sim/engine.h"
#include "sim/signal_target.h"

namespace pulsebook::sim {
namespace {

namespace fs = std::filesystem;

const std::string kSource = PULSEBOOK_SOURCE_DIR;

// The demo workbook and its data files in a folder of their own, the
// workbook's device line naming `device`, and its program's symbols renamed
// as `renames` says (the demo is written for the 8-bit device's program).
struct CDemoFolder {
    CDemoFolder(const std::string& device, const std::vector<std::pair<std::string, std::string>>& renames)
        : path(fs::temp_directory_path() / ("pulsebook-sim-demo-" + std::to_string(::getpid()) + "-" + device)) {
        fs::create_directories(path);
        for (const char* f : {"adc_samples.txt", "counts.txt", "uart_frames.txt"})
            fs::copy_file(kSource + "/examples/workbooks/" + f, path / f, fs::copy_options::overwrite_existing);
        std::string book = ReadWholeFile(kSource + "/examples/workbooks/demo.sbs").value();
        const size_t at = book.find("## DEVICE:");
        const size_t eol = book.find('\r', at);
        book.replace(at, eol - at, "## DEVICE:  " + device);
        for (const auto& [from, to] : renames)
            for (size_t p = 0; (p = book.find("\n" + from + "\r", p)) != std::string::npos; p += to.size())
                book.replace(p + 1, from.size(), to);
        EXPECT_TRUE(WriteFileAtomic((path / "demo.sbs").string(), book));
    }
    ~CDemoFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// The testbench Apply hands over, and the timing model of the same pages
// over `window` cycles.
std::string AppliedText(const std::string& devicePath, const CDemoFolder& folder, CTimingModel* model = nullptr,
                        uint64_t window = 0) {
    CBenchEmbedding embedding({.device = devicePath, .projectFolder = folder.path.string()},
                              [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); });
    CPulsebookDlg& component = *embedding.As<CPulsebookDlg>();
    EXPECT_TRUE(LoadWorkbook(component.Module(), (folder.path / "demo.sbs").string()));
    if (model) {
        CTimingOptions options;
        options.cycles = window;
        options.cyclePs = LoadDeviceFile(devicePath).instructionCyclePs;
        *model = BuildTimingModel(component.Module(), options);
    }
    component.Dialog().ApplyCommand();
    const std::string* text = embedding.Host().AttachedBuffer();
    return text ? *text : std::string();
}

}  // namespace
}  // namespace pulsebook::sim

namespace pulsebook {
void PrintTo(const CTimingChange& c, std::ostream* out) { *out << c.cycle << ":" << c.bits; }
}  // namespace pulsebook

namespace pulsebook::sim {
namespace {

std::string Bits(uint64_t value, unsigned width) {
    std::string bits;
    for (unsigned i = width; i-- > 0;) bits += (value >> i & 1) ? '1' : '0';
    return bits;
}

// The run's waveform of the timetable and the clocks is the one the timing
// model computes from the pages: every signal the model has, change for
// change, over the model's window.
TEST(DemoRun, WaveformOfTimetableAndClocksIsTheTimingModels) {
    const std::string devicePath = kSource + "/examples/devices/demo8.json";
    const CDemoFolder folder("DEMO8", {});
    constexpr uint64_t kWindow = 1200;  // four passes of the repeating timetable
    CTimingModel model;
    const std::string text = AppliedText(devicePath, folder, &model, kWindow);
    ASSERT_EQ(model.error, "");
    ASSERT_FALSE(model.signals.empty());
    CSignalTarget target;
    CEngine engine(target, DeviceFactsOf(LoadDeviceFile(devicePath)), {folder.path, {}, 100000, {}});
    std::map<std::string, std::vector<CTimingChange>> run;
    engine.OnSignalChange([&](const CSignalChange& c) {
        std::vector<CTimingChange>& list = run[std::string(c.signal)];
        const CTimingChange change{c.cycle, Bits(c.value, c.width)};
        // Within one cycle the last write is the one the cycle ends with.
        if (!list.empty() && list.back().cycle == c.cycle) list.pop_back();
        if (list.empty() || list.back().bits != change.bits) list.push_back(change);
    });
    const CLoadResult loaded = engine.Load(text, "demo.kdx");
    ASSERT_TRUE(loaded.ok) << (loaded.errors.empty() ? "" : loaded.errors[0]);
    EXPECT_EQ(engine.RunUntil(kWindow - 1), ERunEnd::Reached);
    for (const CTimingSignal& signal : model.signals) {
        // The model names a whole port by its column (PORTC); the testbench
        // writes it as the port's field (PORTC.RC), the same place.
        std::string name = signal.name;
        if (!run.count(name))
            for (const auto& [driven, changes] : run)
                if (driven.rfind(signal.name + ".", 0) == 0) name = driven;
        EXPECT_EQ(run[name], signal.changes) << signal.name << " as " << name;
    }
}

// The same for a harder table: shuffled equal times, "X" and empty cells,
// repeat from the fourth time with a delay, and clocks that begin and end at
// absolute cycles or a count after their start.
TEST(DemoRun, WaveformOfABigTableAndBoundedClocksIsTheTimingModels) {
    const std::string devicePath = kSource + "/examples/devices/demo8.json";
    const CDemoFolder folder("DEMO8", {});
    std::string book = BigPinRegWorkbook(300);
    const std::string clocks =
        "## CLOCK\r\n"
        "fast\r\nRB6\r\n10 cyc\r\n95 cyc\r\nHigh\r\n3\r\n4\r\n\r\n--\r\n"
        "\r\nRB7\r\nAlways\r\n40 cyc+\r\nLow\r\n2\r\n5\r\n\r\n--\r\n"
        "slow\r\nRC2\r\n7 cyc\r\nNever\r\nLow\r\n11\r\n13\r\n\r\n--\r\n&\r\n";
    const size_t at = book.find("## CLOCK\r\n&\r\n");
    ASSERT_NE(at, std::string::npos);
    book.replace(at, std::string("## CLOCK\r\n&\r\n").size(), clocks);
    ASSERT_TRUE(WriteFileAtomic((folder.path / "demo.sbs").string(), book));
    constexpr uint64_t kWindow = 4000;  // the table's 1490 cycles twice and more
    CTimingModel model;
    const std::string text = AppliedText(devicePath, folder, &model, kWindow);
    ASSERT_EQ(model.error, "");
    CSignalTarget target;
    CEngine engine(target, DeviceFactsOf(LoadDeviceFile(devicePath)), {folder.path, {}, 100000, {}});
    std::map<std::string, std::vector<CTimingChange>> run;
    engine.OnSignalChange([&](const CSignalChange& c) {
        std::vector<CTimingChange>& list = run[std::string(c.signal)];
        const CTimingChange change{c.cycle, Bits(c.value, c.width)};
        if (!list.empty() && list.back().cycle == c.cycle) list.pop_back();
        if (list.empty() || list.back().bits != change.bits) list.push_back(change);
    });
    const CLoadResult loaded = engine.Load(text, "big.kdx");
    ASSERT_TRUE(loaded.ok) << (loaded.errors.empty() ? "" : loaded.errors[0]);
    EXPECT_EQ(engine.RunUntil(kWindow - 1), ERunEnd::Reached);
    size_t compared = 0;
    for (const CTimingSignal& signal : model.signals) {
        std::string name = signal.name;
        if (!run.count(name))
            for (const auto& [driven, changes] : run)
                if (driven.rfind(signal.name + ".", 0) == 0) name = driven;
        EXPECT_EQ(run[name], signal.changes) << signal.name << " as " << name;
        compared += signal.changes.size();
    }
    EXPECT_GT(compared, 1000u);
}

TEST(DemoRun, BothDevicesRunTheDemoWithoutError) {
    struct {
        const char* device;
        const char* upper;
        std::vector<std::pair<std::string, std::string>> renames;
    } const devices[] = {
        {"demo8", "DEMO8", {}},
        {"demo16",
         "DEMO16",
         {{"read_adc", "filter_step"}, {"isr", "_T1Interrupt"}, {"count", "sample_index"}, {"adc_value", "gain"}}},
    };
    for (const auto& d : devices) {
        const std::string devicePath = kSource + "/examples/devices/" + d.device + ".json";
        const CDemoFolder folder(d.upper, d.renames);
        const std::string text = AppliedText(devicePath, folder);
        ASSERT_NE(text.find("testbench for"), std::string::npos) << d.device;
        const kdx::CDeviceFacts facts = DeviceFactsOf(LoadDeviceFile(devicePath));
        // Without a trace, and with one that gives the labels addresses and in
        // which the program runs through them and reads and writes registers.
        const char* labels[] = {"main", "read_adc", "isr"};
        if (std::string(d.device) == "demo16") labels[1] = "filter_step", labels[2] = "_T1Interrupt";
        for (bool traced : {false, true}) {
            CProgramTrace trace;
            if (traced) {
                const std::string text = std::string("label ") + labels[0] + " 100\nlabel " + labels[1] +
                                         " 104\nlabel " + labels[2] +
                                         " 108\n10 100\n20 104 R 1E\n30 108 W 19 41\n40 10C R 1A\n"
                                         "50 100 W 7 A5\n60 104 R 1E\n";
                const CTraceReadResult r = ParseProgramTrace(text, "trace.txt");
                ASSERT_TRUE(r.trace) << r.error;
                trace = *r.trace;
            }
            CSignalTarget target(trace);
            CEngine engine(target, facts, {folder.path, folder.path / "out", 100000, {}});
            fs::create_directories(folder.path / "out");
            std::vector<std::string> errors, reports;
            std::set<std::string> driven;
            engine.OnError([&](const CRunError& e) { errors.push_back(e.Text()); });
            engine.OnReport(
                [&](const CReport& r) { reports.push_back(std::to_string(r.cycle) + " " + std::string(r.text)); });
            engine.OnSignalChange([&](const CSignalChange& c) { driven.insert(std::string(c.signal)); });
            const CLoadResult loaded = engine.Load(text, "demo.kdx");
            ASSERT_TRUE(loaded.ok) << d.device << ": " << (loaded.errors.empty() ? "" : loaded.errors[0]);
            EXPECT_EQ(engine.RunUntil(2000000), ERunEnd::Reached) << d.device;
            EXPECT_EQ(errors, std::vector<std::string>{}) << d.device;
            EXPECT_FALSE(reports.empty()) << d.device;
            // The SPI clock starts when the program reaches main: only with the trace.
            EXPECT_EQ(driven.count("RC3"), traced ? 1u : 0u) << d.device;
            const bool clockNoticed =
                std::any_of(engine.Notices().begin(), engine.Notices().end(), [](const std::string& n) {
                    return n.rfind("clk_1 ", 0) == 0 && n.find("never moves") != std::string::npos;
                });
            EXPECT_EQ(clockNoticed, !traced) << d.device;
        }
    }
}

}  // namespace
}  // namespace pulsebook::sim
