// The demo workbook's testbench, as Apply hands it over, runs on both demo
// devices without a run-time error: with no program trace (the PC-triggered
// and demand-triggered rows are named in the notices), and with a trace in
// which the program reaches its labels and reads and writes its registers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "component/pulsebook_dlg.h"
#include "files/workbook_file.h"
#include "host/bench/bench_embedding.h"
#include "platform/file_io.h"
#include "sim/engine.h"
#include "sim/signal_target.h"
#include "tests/kdx/facts_of.h"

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
        EXPECT_TRUE(WriteFileAtomic((path / "demo.sbs").string(), book).has_value());
    }
    ~CDemoFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

std::string AppliedText(const std::string& devicePath, const CDemoFolder& folder) {
    CBenchEmbedding embedding({.device = devicePath, .projectFolder = folder.path.string()},
                              [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); });
    CPulsebookDlg& component = *embedding.As<CPulsebookDlg>();
    EXPECT_TRUE(LoadWorkbook(component.Module(), (folder.path / "demo.sbs").string()));
    component.Dialog().ApplyCommand();
    const std::string* text = embedding.Host().AttachedBuffer();
    return text ? *text : std::string();
}

TEST(DemoRun, BothDevicesRunTheDemoWithoutError) {
    struct {
        const char* device;
        const char* upper;
        std::vector<std::pair<std::string, std::string>> renames;
    } const devices[] = {
        {"demo8", "DEMO8", {}},
        {"demo16", "DEMO16", {{"read_adc", "filter_step"}, {"isr", "_T1Interrupt"}, {"count", "sample_index"},
                              {"adc_value", "gain"}}},
    };
    for (const auto& d : devices) {
        const std::string devicePath = kSource + "/examples/devices/" + d.device + ".json";
        const CDemoFolder folder(d.upper, d.renames);
        const std::string text = AppliedText(devicePath, folder);
        ASSERT_NE(text.find("testbench for"), std::string::npos) << d.device;
        const kdx::CDeviceFacts facts = test::FactsOf(LoadDeviceFile(devicePath));
        // Without a trace, and with one where the program runs through its
        // labels' addresses (none are known, so only the PC moves) and reads
        // and writes registers at their addresses.
        for (bool traced : {false, true}) {
            CProgramTrace trace;
            if (traced) {
                const CTraceReadResult r = ParseProgramTrace(
                    "10 100\n20 104 R 1E\n30 108 W 19 41\n40 10C R 1A\n50 100 W 7 A5\n60 104 R 1E\n", "trace.txt");
                ASSERT_TRUE(r.trace) << r.error;
                trace = *r.trace;
            }
            CSignalTarget target(trace);
            CEngine engine(target, facts, {folder.path, folder.path / "out", 100000, {}});
            fs::create_directories(folder.path / "out");
            std::vector<std::string> errors, reports;
            engine.OnError([&](const CRunError& e) { errors.push_back(e.Text()); });
            engine.OnReport([&](const CReport& r) { reports.push_back(std::to_string(r.cycle) + " " + std::string(r.text)); });
            const CLoadResult loaded = engine.Load(text, "demo.kdx");
            ASSERT_TRUE(loaded.ok) << d.device << ": " << (loaded.errors.empty() ? "" : loaded.errors[0]);
            EXPECT_EQ(engine.RunUntil(2000000), ERunEnd::Reached) << d.device;
            EXPECT_EQ(errors, std::vector<std::string>{}) << d.device;
            EXPECT_FALSE(reports.empty()) << d.device;
            EXPECT_FALSE(engine.Notices().empty()) << d.device;  // the labels have no addresses here
        }
    }
}

}  // namespace
}  // namespace pulsebook::sim
