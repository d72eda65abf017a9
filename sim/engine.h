#pragma once
// The KDX engine: runs a checked testbench's processes on a 64-bit
// instruction-cycle clock against an ITarget.
//
// A testbench is compiled once into processes of compact instructions; the
// run is event-driven, so its cost grows with what happens, never with the
// simulated time between events. docs/kdx-language.md says what each
// statement does when run; this header says how the host drives a run.
//
// Observers are called from inside Run*/Step only (Load and Append start
// processes but run none), on the caller's thread, in cycle order, and within
// a cycle in the order the run made them. An observer must not call back into
// the engine except the const queries (Cycle, Notices). Trace files are
// written at the end of each Run*/Step call.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/target.h"

namespace pulsebook::kdx {
struct CDeviceFacts;
}

namespace pulsebook::sim {

struct CEngineOptions {
    // Data and packet files that the stimulus opens by a relative name are
    // read from here (the process's current directory is never changed).
    std::filesystem::path dataFolder;
    // Files the stimulus writes (Register Trace outputs) go here; empty means
    // dataFolder.
    std::filesystem::path outputFolder;
    // Turns one process may take within one cycle (a loop going round, or
    // `end process` back to `begin`) before the run stops it with an error.
    uint64_t zeroTimeStepLimit = 100000;
    // The device's instruction cycle in picoseconds, through which `ns`, `us`,
    // `ms` and `sec` become cycles; unset takes the device facts' one. A
    // testbench that uses real units on a device without one does not load.
    std::optional<uint64_t> cyclePs;
};

// One `report` statement run.
struct CReport {
    uint64_t cycle = 0;
    std::string_view process;
    std::string_view text;
};

// A signal the stimulus drove took a new value: its first write (even of the
// value it had), then every change.
struct CSignalChange {
    uint64_t cycle = 0;
    std::string_view signal;  // as the device names it: RB0, PORTC.RC, ADRESH
    uint64_t value = 0;
    uint8_t width = 1;
};

// A statement that could not be carried out. The run stops there.
struct CRunError {
    std::string process;  // its label, or "process at line N" when it has none
    std::string file;
    uint32_t line = 0;
    uint64_t cycle = 0;
    std::string message;
    // "FILE:LINE: cycle C: process P: message"
    std::string Text() const;
};

// Something the run could not do, about one process.
struct CNotice {
    std::string process;  // its label, or "process at line N"
    uint32_t line = 0;    // of the statement it is about
    std::string text;     // what, without the process: "never runs past ..."
};

enum class ERunEnd {
    Reached,   // the cycle asked for was reached; processes are still waiting
    Finished,  // nothing can happen any more: every process waits for ever
    Error,     // a run-time error stopped the run (see the error observer)
};

// What Load and Append found wrong with a text: "FILE:LINE:COL: message".
struct CLoadResult {
    bool ok = false;
    std::vector<std::string> errors;
};

class CEngine {
public:
    // The engine keeps a copy of `facts`; `target` must outlive it.
    CEngine(ITarget& target, const kdx::CDeviceFacts& facts, CEngineOptions options = {});
    ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // Compiles `text` and makes it the run's testbench, replacing the one
    // before and every appended process; its processes start at the current
    // cycle. On an error nothing changes.
    CLoadResult Load(std::string_view text, const std::string& fileName);
    // Compiles a testbench (a fired one-process testbench) and starts its
    // processes at the current cycle beside the running ones.
    CLoadResult Append(std::string_view text, const std::string& fileName);
    // Takes every process away (the run's testbench and the appended ones).
    void Unload();

    // A target that stops where it was asked to (ITargetListener::OnBreak)
    // ends the call there, Reached, at the cycle it stopped at; the next
    // call goes on from there.
    ERunEnd RunUntil(uint64_t cycle);
    ERunEnd RunFor(uint64_t cycles);
    // Runs until nothing can happen any more, or to `limit` at the latest.
    ERunEnd RunToEnd(uint64_t limit = kNever);
    // Runs the processes of the next cycle at which anything happens.
    ERunEnd Step();
    // Back to cycle 0: the target is reset, appended processes are dropped
    // and the run's testbench starts again from its beginning.
    void Reset();

    uint64_t Cycle() const;
    // The cycle of the next thing that will happen; kNever when none will.
    uint64_t NextEventCycle() const;
    bool Stopped() const;  // a run-time error ended the run

    void OnReport(std::function<void(const CReport&)> observer);
    void OnSignalChange(std::function<void(const CSignalChange&)> observer);
    void OnError(std::function<void(const CRunError&)> observer);

    // What the run could not do, each said once: PC-triggered processes that
    // never ran because the program counter never moves, demand-triggered
    // injection and trace rows that never fire because the target reports no
    // register access. Up to date after each Run*/Step.
    // Each as "PROCESS (line N): text".
    const std::vector<std::string>& Notices() const;
    // The same, by process.
    const std::vector<CNotice>& NoticeDetails() const;
    // The processes that wait now at a `wait until` without a time limit
    // that they never got past in this run: what the run waited for and
    // never saw. Each with the wait's line, in process order.
    std::vector<CNotice> UnmetWaits() const;

private:
    struct CImpl;
    std::unique_ptr<CImpl> impl_;
};

}  // namespace pulsebook::sim
