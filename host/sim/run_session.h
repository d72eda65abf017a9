#pragma once
// CRunSession: the run of the simulation host's testbench as a user drives it
// from a window, one request at a time: run up to a limit in slices (so the
// window can draw between them), pause, step to the next cycle at which
// anything happens, reset to cycle 0. It keeps what the run said so far for
// the views: the report and error lines with their cycles, the value changes
// of every signal the stimulus drove, and the processes that never started.
//
// The session holds no engine of its own: the controller replaces its engine
// with every testbench it takes, so every request goes to the one it has now.
// The host tells the session when the controller took a testbench, let go of
// it, or started a fired one (Restarted, Fired), since only the host sees
// those calls succeed.
//
// The session sets the controller's observers and clears them when it goes;
// nothing else may set them meanwhile.
//
// A target with a program in it (firmware in a simulator) runs by itself:
// time passes whether or not the testbench has anything to do. Such a run is
// free-running (SetFreeRunning): it has something to run without a
// testbench, never finishes for want of events, goes on by cycles in each
// slice (SliceCycles), and Step runs one instruction. What the program
// itself changes reaches the record through RecordProgramChange.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/bench/bench_host.h"
#include "host/sim/sim_stim_ctrl.h"

namespace pulsebook {

// A cycle's time on the device: "120 us", "62.5 ns", cycle 0 in the unit of one cycle ("0 us");
// "-" when the device gives no cycle time.
std::string CycleTimeText(uint64_t cycle, std::optional<uint64_t> cyclePs);

// What a fired testbench does, in one line: the text it reports when it runs,
// else its first line that is not empty.
std::string FiredSummary(std::string_view text);

struct CRunLine {
    enum class EKind : uint8_t { Report, Error, Fired };
    EKind kind = EKind::Report;
    uint64_t cycle = 0;
    std::string process;  // empty for a fire
    std::string text;     // the report's text, the error's message, what was fired
};

struct CRunSignal {
    std::string name;  // as the device names it
    unsigned width = 1;
    bool vector = false;  // a register or a field of several bits, rather than a pin or a one-bit field
};

struct CRunChange {
    uint64_t cycle = 0;
    uint32_t signal = 0;  // an index into Signals()
    uint64_t value = 0;
};

// A labelled process's reports, and what the engine said the process could not do.
struct CRunProcessLane {
    std::string process;
    std::vector<uint64_t> reports;  // the cycles of its reports, in order
    std::string notice;             // not empty: the engine's notices about it ("never runs past that wait")
};

enum class ERunState {
    Empty,     // nothing to run: no testbench and nothing fired
    Ready,     // stopped before the limit; Run or Step carries on
    Running,   // Slice carries the run on
    AtLimit,   // the run reached its limit; Step still goes on, a higher limit lets Run go on
    Finished,  // nothing can happen any more
    Error,     // a run-time error stopped the run
};

class CRunSession {
public:
    static constexpr uint64_t kDefaultLimit = 10000;
    // Engine steps one slice takes at most.
    static constexpr unsigned kSliceSteps = 2000;
    // Cycles one slice of a free-running run takes at most.
    static constexpr uint64_t kFreeSliceCycles = 100'000;
    // More lines or changes than this are not kept (the run goes on; Truncated says so).
    static constexpr size_t kMaxLines = 1'000'000;
    static constexpr size_t kMaxChanges = 5'000'000;

    // `ctrl` and `host` outlive the session.
    CRunSession(CSimStimCtrl& ctrl, const CBenchHost& host);
    ~CRunSession();
    CRunSession(const CRunSession&) = delete;
    CRunSession& operator=(const CRunSession&) = delete;

    // The controller took a testbench or let go of one: the record starts again at its cycle.
    void Restarted();
    // A fired testbench was started at the current cycle; `what` says what it does.
    void Fired(std::string what);

    // Starts running to the limit; Slice carries it on. Nothing happens in
    // the Empty, Finished, Error and AtLimit states.
    void Run();
    // Carries a run on by at most `maxSteps` engine steps (a free-running
    // one by kFreeSliceCycles cycles); false once it has stopped.
    bool Slice(unsigned maxSteps = kSliceSteps);
    // Carries a free-running run on by at most `cycles` cycles (to the limit at
    // the latest); false once it has stopped. An event-driven run takes a Slice.
    bool SliceCycles(uint64_t cycles);
    void SetFreeRunning(bool freeRunning);
    bool FreeRunning() const { return freeRunning_; }
    // A value the program gave a pin or register (not the stimulus), for the record.
    void RecordProgramChange(uint64_t cycle, std::string_view signal, unsigned width, uint64_t value);
    void Pause();
    // Runs the next cycle at which anything happens, limit or not.
    void Step();
    // Back to cycle 0: the run's testbench starts again and fired processes are dropped.
    void Reset();

    uint64_t Limit() const { return limit_; }
    void SetLimit(uint64_t cycles);
    uint64_t Cycle() const;
    ERunState State() const;

    const std::vector<CRunLine>& Lines() const { return lines_; }
    const std::vector<CRunSignal>& Signals() const { return signals_; }
    const std::vector<CRunChange>& Changes() const { return changes_; }
    // Some lines or changes were not kept.
    bool Truncated() const { return truncated_; }
    // What the run could not do, as the engine says it.
    const std::vector<std::string>& Notices() const;
    // One lane per process of `named` (whether it reported or not), then one
    // per further labelled process that reported, in the order they first
    // did, then one per further process the engine has a notice about.
    std::vector<CRunProcessLane> ProcessLanes(const std::vector<std::string>& named = {}) const;
    // Grows with every change of what the session holds, for views to redraw only when it does.
    uint64_t Version() const { return version_; }
    // Grows each time the record starts again (Restarted, Reset): what a view gathered is then void.
    uint64_t Epoch() const { return epoch_; }

private:
    void Clear();
    void Record(const sim::CSignalChange& change);
    void Ended(sim::ERunEnd end);

    CSimStimCtrl& ctrl_;
    const CBenchHost& host_;
    uint64_t limit_ = kDefaultLimit;
    bool running_ = false;
    bool finished_ = false;
    bool error_ = false;
    bool fired_ = false;
    bool truncated_ = false;
    bool freeRunning_ = false;
    uint64_t version_ = 0;
    uint64_t epoch_ = 0;
    std::vector<CRunLine> lines_;
    std::vector<CRunSignal> signals_;
    std::map<std::string, uint32_t, std::less<>> signalIndex_;  // name -> index into signals_
    std::vector<CRunChange> changes_;
};

}  // namespace pulsebook
