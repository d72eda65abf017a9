// Every testbench the generators write parses and checks clean: each example,
// fixture and fuzz-corpus workbook on the device it was made for (the demo
// devices and the AVR parts), as applied, as its KDX file, and each of its
// Asynch rows fired; and every older stimulus file of the examples converted,
// alone and merged into a KDX file.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "component/advanced_ops.h"
#include "component/pulsebook_dlg.h"
#include "core/testbench.h"
#include "files/workbook_file.h"
#include "host/sim/device_facts.h"
#include "host/sim/firmware_symbols.h"
#include "kdx/compile.h"
#include "platform/file_io.h"
#include "sheets/asynch/asynch_page.h"
#include "tests/support/embedding_fixture.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = PULSEBOOK_SOURCE_DIR;

struct CSession : test::CEmbeddingFixture {
    CSession(const std::string& device, const std::string& project)
        : CEmbeddingFixture({.device = test::DevicePath(device), .projectFolder = project}, CreateStandardPage) {
        embedding.Embed();
    }
};

// The faults a workbook is built to have: the fixture of the workbook checks
// holds a column of a signal no device has and gives two processes one name,
// and its testbench shows both (the checks warn of them).
const std::map<std::string, std::vector<std::string>> kExpectedFaults = {
    {"tests/apps/fixtures/findings.sbs", {"found \"GHOST\"", "found \"tick\" again", "found \"clk_1\" again"}},
};

// A firmware example's workbook names its firmware's symbols: the pages and
// the checker take them from its ELF, where avr-gcc built it. None for any
// other workbook; `missing` when the firmware was not built.
std::optional<sim::CFirmwareSymbols> FirmwareSymbolsOf(const fs::path& book, bool& missing) {
    missing = false;
    if (book.parent_path() != kRoot / "examples" / "firmware") return std::nullopt;
#ifdef PULSEBOOK_FIRMWARE_DIR
    sim::CElfSymbolsResult r = sim::ReadElfSymbols((fs::path(PULSEBOOK_FIRMWARE_DIR) / book.stem()).string() + ".elf");
    if (r.error.empty()) return std::move(r.symbols);
#endif
    missing = true;
    return std::nullopt;
}

std::vector<fs::path> CorpusWorkbooks() {
    std::vector<fs::path> books;
    for (const char* dir : {"examples", "tests", "fuzz/corpus/workbook"})
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / dir))
            if (entry.is_regular_file() && entry.path().extension() == ".sbs") books.push_back(entry.path());
    std::sort(books.begin(), books.end());
    return books;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A workbook's text for `device`: the device in its header, and the demo8
// program's symbols renamed to the demo16 program's ones of the same kind.
std::string MovedTo(const std::string& device, std::string text) {
    if (device != "demo16") return text;
    text = std::regex_replace(text, std::regex("## DEVICE: +DEMO8"), "## DEVICE:  DEMO16");
    const std::pair<const char*, const char*> symbols[] = {
        {"isr", "_T1Interrupt"},   {"read_adc", "filter_step"}, {"uart_rx", "main"},          {"count", "samples"},
        {"rx_buffer", "rx_frame"}, {"adc_value", "gain"},       {"tick_flag", "sample_index"}};
    for (const auto& [from, to] : symbols)
        text = std::regex_replace(text, std::regex(std::string("\\b") + from + "\\b"), to);
    return text;
}

// The diagnostics of one text, with the faults it is built to have left out;
// `expected` counts those.
std::vector<std::string> Faults(const std::string& text, const std::string& name, const std::string& device,
                                const std::vector<std::string>& expectedFaults, int& expected,
                                const std::optional<sim::CFirmwareSymbols>& firmware = std::nullopt) {
    kdx::CDeviceFacts facts = DeviceFactsOf(LoadDeviceFile(test::DevicePath(device)));
    if (firmware) sim::SetFirmwareSymbols(facts, *firmware);
    const kdx::CCompileResult result = kdx::CompileKdx(text, name, facts);
    std::vector<std::string> faults;
    for (const kdx::CDiagnostic& d : result.diagnostics) {
        bool built = false;
        for (const std::string& fault : expectedFaults) built = built || d.message.find(fault) != std::string::npos;
        if (built) {
            ++expected;
            continue;
        }
        faults.push_back(d.Text());
    }
    return faults;
}

TEST(KdxCorpus, EveryGeneratedTestbenchParsesAndChecksClean) {
    const std::vector<fs::path> books = CorpusWorkbooks();
    ASSERT_GE(books.size(), 10u);
    std::map<std::string, int> loaded;  // workbook -> devices it loaded on
    std::set<std::string> onAvr;        // workbooks of an AVR part load on that part alone
    int texts = 0, fired = 0;
    std::set<std::string> kinds;  // the kinds of fired processes seen, by the names they declare
    for (const fs::path& book : books) {
        const std::string rel = fs::relative(book, kRoot).generic_string();
        const auto fault = kExpectedFaults.find(rel);
        const std::vector<std::string> expectedFault =
            fault == kExpectedFaults.end() ? std::vector<std::string>{} : fault->second;
        int expected = 0;
        bool unbuilt = false;
        const std::optional<sim::CFirmwareSymbols> firmware = FirmwareSymbolsOf(book, unbuilt);
        if (unbuilt) continue;  // its symbols come from a firmware avr-gcc did not build
        loaded[rel];
        // Each workbook on its own device, and moved to the other one: its
        // header names that device and its program symbols are that
        // program's, as a user would set them after changing the device.
        for (const char* device : {"demo8", "demo16", "atmega328p", "attiny85"}) {
            CSession s(device, book.parent_path().string());
            if (firmware) SetFirmwareSymbols(*s.host, *firmware);
            test::CScratchDir moved;
            moved.Write("moved.sbs", MovedTo(device, ReadText(book)));
            if (!LoadWorkbook(s.Module(), moved.File("moved.sbs"))) continue;
            ++loaded[rel];
            if (std::string_view(device).starts_with("at")) onAvr.insert(rel);  // an AVR part: no device to move to
            const std::string where = rel + " on " + device;
            std::vector<std::string> all;
            // The KDX file, header comments included.
            if (s.Dialog().HasSyncStimulus()) {
                const std::string file = KdxFileText(s.Module(), "corpus.kdx");
                for (auto& f : Faults(file, where + " (file)", device, expectedFault, expected, firmware))
                    all.push_back(f);
                ++texts;
                s.host->ClearCalls();
                s.Dialog().ApplyCommand();
                const auto applied = s.host->CallsOf("AttachKDXBuf");
                EXPECT_EQ(applied.size(), 1u) << where;
                for (const std::string& text : applied) {
                    for (auto& f : Faults(text, where + " (applied)", device, expectedFault, expected, firmware))
                        all.push_back(f);
                    ++texts;
                }
            }
            // Every Asynch row fired, twice (the second press numbers its names anew).
            if (auto* page = dynamic_cast<CAsynchPage*>(s.Module().Page(PageId::Asynch))) {
                for (int k = 0; k < 2; ++k)
                    for (int row = 1; row <= page->FilledRowCount(); ++row) {
                        s.host->ClearCalls();
                        page->PressFire(row);
                        for (const std::string& text : s.host->CallsOf("AppendKDX")) {
                            for (auto& f : Faults(text, where + " (fired row " + std::to_string(row) + ")", device,
                                                  expectedFault, expected, firmware))
                                all.push_back(f);
                            ++fired;
                            for (const char* kind : {"async__md_", "async__mf_", "<= not ", "wait for "})
                                if (text.find(kind) != std::string::npos) kinds.insert(kind);
                        }
                    }
            }
            for (const std::string& f : all) ADD_FAILURE() << f;
        }
        if (!expectedFault.empty()) {
            EXPECT_GT(expected, 0) << rel << ": the fault it is built to have was not found";
        }
    }
    for (const auto& [book, count] : loaded)
        EXPECT_EQ(count, onAvr.count(book) ? 1 : 2) << book << " did not load on both devices";
    EXPECT_GT(fired, 0);
    // Direct and file messages, a toggle and a pulse were among them.
    EXPECT_EQ(kinds.size(), 4u);
    EXPECT_GT(texts, 20);
}

// The older stimulus files of the examples, converted as the Attach button
// does, and one merged into the KDX file of the examples.
TEST(KdxCorpus, EveryConvertedFileParsesAndChecksClean) {
    const fs::path cwd = fs::current_path();
    test::CScratchDir dir;
    for (const auto& entry : fs::directory_iterator(kRoot / "examples/legacy"))
        fs::copy_file(entry.path(), dir.Path() / entry.path().filename());
    int converted = 0;
    for (const char* device : {"demo8", "demo16"}) {
        for (const char* name : {"pins.sti", "ports.ssti", "regs.ssti", "timers.ssti", "clocks.psti", "all.fsti"}) {
            CSession s(device, dir.Path().string());
            CAdvancedOpsDlg ops(s.Module(), s.Dialog(), s.component->Converter(), s.ui);
            ops.AttachChosen(dir.File(name));
            fs::current_path(cwd);  // attaching moves it
            const std::string& attached = s.Module().workbook.attachedKdxPath;
            if (attached.empty()) continue;  // Asynch rows only, or made for the other device
            int none = 0;
            for (const std::string& f :
                 Faults(ReadText(attached), std::string(name) + " on " + device, device, {}, none))
                ADD_FAILURE() << f;
            ++converted;
        }
    }
    // The examples' KDX file (written for DEMO8) as it is, and with a file merged into it.
    {
        int none = 0;
        for (const std::string& f : Faults(ReadText(dir.Path() / "run.kdx"), "run.kdx", "demo8", {}, none))
            ADD_FAILURE() << f;
        CSession s("demo8", dir.Path().string());
        CAdvancedOpsDlg ops(s.Module(), s.Dialog(), s.component->Converter(), s.ui);
        const bool merged = ops.AttachChosen(dir.File("run.kdx")) && ops.ImportChosen(dir.File("regs.ssti"));
        fs::current_path(cwd);
        ASSERT_TRUE(merged);
        const std::string text = ReadText(dir.Path() / "run.kdx");
        EXPECT_NE(text.find("triggerin("), std::string::npos) << text;
        for (const std::string& f : Faults(text, "run.kdx merged", "demo8", {}, none)) ADD_FAILURE() << f;
    }
    EXPECT_GE(converted, 10);
}

}  // namespace
}  // namespace pulsebook
