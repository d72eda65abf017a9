// The desktop window at scale, on Qt's offscreen platform: the whole process
// from launch to the first painted window (with the big workbook and without,
// beside the command line's resave of the same file, in the same run), and,
// in process, what a user does on the big Pin / Register page: a typed cell,
// a scroll by a page, an Apply. Each in-process case counts the work up to the
// repainted grid; Apply's case also times the component's generation alone,
// so that what the window adds to it reads directly.
//   cmake --build build --target pulsebook_desktop_bench pulsebook_desktop pulsebook_cli
//   build/bench/pulsebook_desktop_bench
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apps/desktop/desktop_bench.h"
#include "apps/desktop/grid_view.h"
#include "apps/desktop/main_window.h"
#include "apps/desktop/panel_view.h"
#include "bench/big_workbook.h"
#include "core/text_io.h"
#include "platform/file_io.h"

namespace pulsebook::desktop {
namespace {

const std::string kSource = PULSEBOOK_SOURCE_DIR;
const std::string kDevice = kSource + "/examples/devices/demo8.json";

// The big workbook of `rows` rows, written once per run into a scratch folder
// that goes when the run ends.
std::string BigWorkbook(int rows) {
    static const struct CScratch {
        std::string folder;
        CScratch() {
            char pattern[] = "/tmp/pulsebook-desktop-bench-XXXXXX";
            const char* made = mkdtemp(pattern);
            if (!made) std::abort();
            folder = made;
        }
        ~CScratch() {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    } scratch;
    std::string path = scratch.folder + "/big" + std::to_string(rows) + ".sbs";
    if (!ReadWholeFile(path) && !WriteFileAtomic(path, BigPinRegWorkbook(rows))) std::abort();
    return path;
}

// Seconds from fork to exit of a command; a failing command ends the benchmark's run.
double RunSeconds(const std::vector<std::string>& argv, benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        freopen("/dev/null", "w", stderr);
        freopen("/dev/null", "w", stdout);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError((argv[0] + " failed").c_str());
    return seconds;
}

// Launch to the first painted window, with the big workbook on the command
// line; the same launch without it and `pulsebook resave` of the workbook,
// each once in every iteration. load_s is the difference the workbook makes,
// load_x_resave how it compares with the command line's load and save.
void BM_DesktopLaunch(benchmark::State& state) {
    const std::string workbook = BigWorkbook(static_cast<int>(state.range(0)));
    const std::string out = workbook + ".resaved.sbs";
    double empty = 0, loaded = 0, resave = 0;
    for (auto _ : state) {
        const double e = RunSeconds({PULSEBOOK_DESKTOP_BIN, "--device", kDevice, "--quit-when-shown"}, state);
        const double l = RunSeconds({PULSEBOOK_DESKTOP_BIN, "--device", kDevice, "--quit-when-shown", workbook}, state);
        const double r = RunSeconds({PULSEBOOK_CLI_BIN, "resave", "--device", kDevice, workbook, out}, state);
        state.SetIterationTime(l);
        empty += e;
        loaded += l;
        resave += r;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["empty_launch_s"] = empty / n;
    state.counters["load_s"] = (loaded - empty) / n;
    state.counters["resave_s"] = resave / n;
    state.counters["load_x_resave"] = resave > 0 ? (loaded - empty) / resave : 0;
}

// The window on the big workbook with its Pin / Register page shown.
struct CBigWindow {
    std::unique_ptr<CMainWindow> window;
    CGridView* grid = nullptr;

    explicit CBigWindow(int rows) {
        CDesktopOptions options;
        options.deviceFile = kDevice;
        options.workbook = BigWorkbook(rows);
        options.projectDir = QDir::tempPath().toStdString();
        options.traceDir = QDir::tempPath().toStdString();
        options.helpFolder = kSource + "/docs/help";
        window = std::make_unique<CMainWindow>(options);
        window->show();
        QApplication::processEvents();
        auto* tabs = window->Panel()->findChild<QTabBar*>();
        for (int i = 0; tabs && i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Pin / Register Actions") tabs->setCurrentIndex(i);
        QApplication::processEvents();
        IStimPage* page = window->Bench().Component()->Module().Page(PageId::PinReg);
        for (CControl* c : page->Window()->Children())
            if (c->Kind() == ControlKind::Grid && !grid) grid = window->Panel()->GridViewOf(c);
    }
    ~CBigWindow() {
        if (window && window->Bench().Component()) window->Bench().Component()->ClearAskOnClose();
    }
    // What the user sees after an action: the events it posted, then the grid painted.
    void Shown() {
        QApplication::processEvents();
        grid->viewport()->repaint();
    }
    QPushButton* Button(const QString& text) const {
        for (QPushButton* b : window->Panel()->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
};

// A cell typed and committed with Enter, anywhere in the table: each a new value.
void BM_DesktopTypeCell(benchmark::State& state) {
    CBigWindow w(static_cast<int>(state.range(0)));
    CGrid& g = w.grid->Grid();
    const int col = g.FindColumnKey("PORTC");
    int row = g.FixedRows() + 5, value = 0;
    for (auto _ : state) {
        g.UserMoveTo(row, col);
        g.UserType(std::to_string(value++ % 200));
        g.UserPressKey(kKeyReturn);
        w.Shown();
        row = g.FixedRows() + (row * 7919) % (g.Rows() - 20);
    }
    state.SetComplexityN(state.range(0));
}

// The view scrolled down by a page and painted, as PageDown or the scroll bar does.
void BM_DesktopScrollPage(benchmark::State& state) {
    CBigWindow w(static_cast<int>(state.range(0)));
    QScrollBar* bar = w.grid->verticalScrollBar();
    for (auto _ : state) {
        if (bar->value() >= bar->maximum()) bar->setValue(0);
        bar->setValue(bar->value() + bar->pageStep());
        w.Shown();
    }
    state.SetComplexityN(state.range(0));
}

// Apply pressed and the window updated. The click returns when the component
// has generated the testbench and the simulator has taken (compiled) it:
// apply_ms; what the window does after it, up to the repainted grid, is
// window_ms. generation_ms is the Pin / Register page's generation alone.
void BM_DesktopApply(benchmark::State& state) {
    CBigWindow w(static_cast<int>(state.range(0)));
    QPushButton* apply = w.Button("Apply");
    if (!apply) {
        state.SkipWithError("no Apply button");
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double clicked = 0, shown = 0, generation = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        apply->click();
        const auto done = Clock::now();
        w.Shown();
        clicked += ms(done - start);
        shown += ms(Clock::now() - done);
        state.PauseTiming();
        const auto from = Clock::now();
        CWideTextWriter out;
        w.window->Bench().Component()->Module().Page(PageId::PinReg)->GenerateKDX(out, 1);
        benchmark::DoNotOptimize(out.Text().data());
        generation += ms(Clock::now() - from);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["apply_ms"] = clicked / n;
    state.counters["window_ms"] = shown / n;
    state.counters["generation_ms"] = generation / n;
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_DesktopLaunch)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DesktopTypeCell)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopScrollPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopApply)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pulsebook::desktop

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
