// Hostile workbook and device files through the real component and its real
// pages: seeded mutations of the bundled files (truncations, byte flips, huge
// numbers, long lines, binary junk, broken line ends) either load or are
// refused with one of the system's messages, and a loaded workbook saves and
// reloads into the same file. Then the faults the fuzz targets found, one
// case each.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "component/pulsebook_dlg.h"
#include "core/testbench.h"
#include "core/text_io.h"
#include "files/workbook_file.h"
#include "platform/file_io.h"
#include "platform/ui/headless_ui.h"
#include "sheets/injection/injection_page.h"
#include "tests/support/embedding_fixture.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

const std::set<std::string> kWorkbookMessages = {
    workbook_messages::kErrLoading,
    workbook_messages::kErrNotWorkbook,
    workbook_messages::kErrFormat,
    workbook_messages::kErrDevice,
};

// A message a load may show: the workbook file's, the Asynch page's for a
// packet file that a mutated row names, or the Register Injection page's
// notice for an older "Demand" row on a message register.
bool IsLoadMessage(const RecordedMessageBox& box) {
    static const std::string migrated = CRegInjectionPage::MigrationMessage("");
    const bool notice = box.icon == MsgIcon::Information && box.text.size() > migrated.size() &&
                        box.text.compare(box.text.size() - migrated.size(), migrated.size(), migrated) == 0;
    return box.title == "Stimulus" &&
           (kWorkbookMessages.count(box.text) || box.text.rfind("Failed to open file ", 0) == 0 || notice);
}

std::string Example(const std::string& relative) {
    auto text = ReadWholeFile(std::string(PULSEBOOK_SOURCE_DIR) + "/" + relative);
    EXPECT_TRUE(text) << relative;
    return text.value_or(std::string());
}

const CDeviceDescription& Demo8() {
    static const CDeviceDescription device = test::DemoDevice();
    return device;
}

// The component with the pages this build has, embedded as the command line does it.
struct CRealSession : test::CEmbeddingFixture {
    explicit CRealSession(const CDeviceDescription& device = Demo8(), std::optional<std::string> project = std::nullopt)
        : CEmbeddingFixture({.device = device, .projectFolder = std::move(project)}, CreateStandardPage) {
        embedding.Embed();
    }
};

// Attaching a KDX file that a mutated workbook names moves the current directory.
struct CKeepCurrentDirectory {
    std::string dir = CurrentDirectory();
    ~CKeepCurrentDirectory() { SetCurrentDirectory(dir); }
};

class CMutator {
public:
    explicit CMutator(unsigned seed) : rng_(seed) {}

    std::string Mutate(std::string text) {
        const int count = Below(3) + 1;
        for (int i = 0; i < count; ++i) text = MutateOnce(std::move(text));
        return text;
    }

private:
    int Below(size_t n) { return n == 0 ? 0 : static_cast<int>(rng_() % n); }
    size_t At(const std::string& text) { return static_cast<size_t>(Below(text.size() + 1)); }
    size_t LineStart(const std::string& text) {
        const size_t at = At(text);
        const size_t nl = text.rfind('\n', at == 0 ? 0 : at - 1);
        return at == 0 || nl == std::string::npos ? 0 : nl + 1;
    }

    std::string MutateOnce(std::string text) {
        static const char* const kHuge[] = {"99999999999999999999", "4294967296", "-2147483649",
                                            "18446744073709551616", "1e999",      "-0",
                                            "0x1FFFFFFFFF",         "4294967295", "2147483648"};
        switch (Below(7)) {
            case 0:  // truncated
                text.resize(At(text));
                break;
            case 1:  // flipped bytes
                for (int i = Below(8) + 1; i > 0 && !text.empty(); --i) {
                    const auto flip = static_cast<char>(Below(255) + 1);
                    char& c = text[static_cast<size_t>(Below(text.size()))];
                    c = static_cast<char>(c ^ flip);
                }
                break;
            case 2: {  // a number replaced by a huge one
                const size_t digit = text.find_first_of("0123456789", At(text));
                if (digit == std::string::npos) break;
                const size_t end = std::min(text.find_first_not_of("0123456789", digit), text.size());
                text.replace(digit, end - digit, kHuge[Below(std::size(kHuge))]);
                break;
            }
            case 3:  // a long line
                text.insert(LineStart(text),
                            std::string(static_cast<size_t>(Below(40000) + 1100), "x:9|-&"[Below(6)]) + "\r\n");
                break;
            case 4: {  // binary junk
                std::string junk;
                for (int i = Below(64) + 1; i > 0; --i) junk += static_cast<char>(Below(256));
                text.insert(At(text), junk);
                break;
            }
            case 5: {  // a line doubled or dropped
                const size_t start = LineStart(text);
                const size_t end = std::min(text.find('\n', start), text.size());
                const std::string line = text.substr(start, end - start + (end < text.size() ? 1 : 0));
                if (Below(2) == 0)
                    text.insert(start, line);
                else
                    text.erase(start, line.size());
                break;
            }
            default: {  // line ends: a bare CR, a doubled CR, a lone LF
                const size_t nl = text.find('\n', At(text));
                if (nl == std::string::npos) break;
                static const char* const kEnds[] = {"\r", "\r\r\n", "\n", "\n\n\n"};
                const size_t from = nl > 0 && text[nl - 1] == '\r' ? nl - 1 : nl;
                text.replace(from, nl + 1 - from, kEnds[Below(std::size(kEnds))]);
                break;
            }
        }
        return text;
    }

    std::mt19937 rng_;
};

// A scratch folder that is also the host's project, with the packet files the
// bundled workbooks name.
struct CProject : test::CScratchDir {
    CProject() {
        Write("uart_frames.txt", Example("examples/workbooks/uart_frames.txt"));
        Write("packets.txt", Example("tests/apps/fixtures/packets.txt"));
    }
};

// Loads `path` into a fresh session; on success saves it to `savedPath`. The
// saved text, or nothing when the load refused the file.
std::optional<std::string> LoadAndSave(const CProject& project, const std::string& path, const std::string& savedPath,
                                       std::string& failure) {
    CKeepCurrentDirectory keep;
    CRealSession s(Demo8(), project.Path().string());
    const bool loaded = LoadWorkbook(s.Module(), path);
    for (const auto& box : s.ui.Boxes())
        if (!IsLoadMessage(box)) failure = "unexpected message: " + box.title + ": " + box.text;
    if (!loaded) {
        if (s.ui.Boxes().empty()) failure = "refused without a message";
        return std::nullopt;
    }
    BuildTestbenchText(s.Module());
    if (!SaveWorkbook(s.Module(), savedPath)) failure = "cannot save what was loaded";
    Result<std::string> saved = ReadWholeFile(savedPath);
    if (!saved) return std::nullopt;
    return std::move(saved).value();
}

// The saved text of `input` after one load, and the saved text after that
// file was loaded again; both empty when the input was refused.
std::pair<std::string, std::string> RoundTrip(const CProject& dir, const std::string& input, std::string& failure) {
    dir.Write("in.sbs", input);
    const auto first = LoadAndSave(dir, dir.File("in.sbs"), dir.File("first.sbs"), failure);
    if (!first) return {};
    const auto second = LoadAndSave(dir, dir.File("first.sbs"), dir.File("second.sbs"), failure);
    if (!second) failure = "a saved workbook does not load again";
    return {*first, second.value_or(std::string())};
}

TEST(Robustness, MutatedWorkbooksLoadOrAreRefusedWithTheSystemsMessage) {
    const std::string bases[] = {Example("examples/workbooks/demo.sbs"), Example("tests/apps/fixtures/asynch.sbs"),
                                 Example("tests/apps/fixtures/old140.sbs")};
    CProject dir;
    CMutator mutate(20240611);
    int loaded = 0, refused = 0;
    for (int i = 0; i < 240; ++i) {
        const std::string input = mutate.Mutate(bases[i % std::size(bases)]);
        std::string failure;
        const auto [first, second] = RoundTrip(dir, input, failure);
        EXPECT_EQ(failure, "") << "mutation " << i;
        EXPECT_EQ(first, second) << "mutation " << i << ": saved again differently";
        (first.empty() ? refused : loaded)++;
    }
    // Most mutations leave the header intact: the pages' readers did the work.
    EXPECT_GT(loaded, 120);
    EXPECT_GT(refused, 0);
}

TEST(Robustness, MutatedDeviceFilesAreRefusedWithTheirErrorOrCarryASession) {
    const std::string base = Example("examples/devices/demo8.json");
    const std::string folder = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks";
    CMutator mutate(7);
    int accepted = 0;
    for (int i = 0; i < 160; ++i) {
        const std::string input = mutate.Mutate(base);
        CDeviceDescription device;
        try {
            device = ParseDeviceDescription(input, "m.json");
        } catch (const CDeviceFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("m.json: ", 0), 0u) << e.what();
            continue;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "mutation " << i << " threw " << e.what();
            continue;
        }
        ++accepted;
        CKeepCurrentDirectory keep;
        CRealSession s(device, folder);
        LoadWorkbook(s.Module(), folder + "/demo.sbs");
        BuildTestbenchText(s.Module());
        for (const auto& box : s.ui.Boxes()) EXPECT_TRUE(IsLoadMessage(box)) << "mutation " << i << ": " << box.text;
    }
    EXPECT_GT(accepted, 10);
}

// ---- faults found by fuzzing ---------------------------------------------------

std::string Header(const std::string& format) {
    return "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n## FORMAT:  " + format +
           "\r\n## DEVICE:  DEMO8\r\n\r\n";
}

TEST(Robustness, SavedWorkbooksSaveAgainAsTheyWere) {
    struct Case {
        const char* what;
        std::string input;
    } cases[] = {
        // A line that ends in a carriage return of its own ("\r\r\n") inside a
        // kept section: the save wrote it back as a plain line end, so the
        // section ended early on the next load.
        {"line ending in CR", Header("v2.00.01") + "## CLOCK\r\nc1\r\n&\r\r\nc2\r\n&\r\n## ASYNCH\r\n&\r\n"},
        // An older file read by the Asynch page holds a text that reads like the
        // keyword of a section the file lacks; the saved file lacked it too, so
        // the next load found it among the Asynch rows and lost them.
        {"missing kept section",
         Header("v2.00.00") + "## ASYNCH\r\nPin\r\nRB0\r\nSet High\r\n\r\n## RESPONSEFILE\r\n-1\r\n--\r\n&\r\n"},
        // An older injection row that the load turns into a message row, with its notice.
        {"migrated injection row",
         Header("v1.20.50") +
             "## STIMULUSFILE\r\n(optional)\r\nRCREG\r\nDemand\r\n\r\nrx.txt\r\nHex\r\nYes\r\n\r\n--\r\n&\r\n"},
    };
    CProject dir;
    for (const auto& c : cases) {
        std::string failure;
        const auto [first, second] = RoundTrip(dir, c.input, failure);
        EXPECT_EQ(failure, "") << c.what;
        EXPECT_FALSE(first.empty()) << c.what;
        EXPECT_EQ(first, second) << c.what;
    }
}

TEST(Robustness, EveryLineFeedIsWrittenAsCrLf) {
    EXPECT_EQ(ToCrlf("a\nb\r\n\n"), "a\r\nb\r\r\n\r\n");
    // A carriage return of the line's own stays in the text written; read
    // back it is a blank, as every lone one inside a line is.
    CLineReader in(ToCrlf("x\r\ny\n"));
    std::string line;
    ASSERT_TRUE(in.ReadLine(line));
    EXPECT_EQ(line, "x ");
    ASSERT_TRUE(in.ReadLine(line));
    EXPECT_EQ(line, "y");
}

TEST(Robustness, ANumberNoDoubleHoldsIsBadJson) {
    try {
        ParseDeviceDescription(R"({"name": "D", "properties": {"programHigh": 1e999}})", "x.json");
        ADD_FAILURE() << "accepted";
    } catch (const CDeviceFileError& e) {
        EXPECT_EQ(std::string(e.what()), "x.json: bad JSON: number overflow parsing '1e999'");
    }
}

}  // namespace
}  // namespace pulsebook
