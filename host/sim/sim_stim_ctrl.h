#pragma once
// CSimStimCtrl: a stimulus controller that runs what it is given. The
// testbench the component attaches (Apply, or an attached KDX file) is
// compiled against the device and becomes the run's testbench, which starts
// again from cycle 0; a fired one-process testbench is compiled and started
// at the current cycle beside it.
//
// It is a host of the same interface as the bench host's recording
// controller, and serves the same device facts: names, register types and
// reserved words come from the bench host's controller, and the lines it
// writes to the output window go there too (where the command line prints
// them and the tests read them).
//
// A testbench that does not compile is refused: the call fails, every error
// goes to the output window as "FILE:LINE:COL: what", and the run keeps what
// it had. The component then shows its own message, as for any simulator
// that refuses a testbench.
//
// Relative file names inside a testbench resolve against a folder, never the
// process's current directory: the folder of an attached KDX file; for a text
// handed over (Apply, Fire), the project folder the host names, else the
// folder the options give. Files the stimulus writes go to the output folder
// when the options name one.
//
// The observers are the run's (sim::CEngine's); they stay set across attaches.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/bench/bench_host.h"
#include "host/interfaces.h"
#include "host/sim/device_facts.h"
#include "sim/engine.h"
#include "sim/signal_target.h"

namespace pulsebook {

namespace sim {
class CSimavrTarget;
}

struct CSimRunOptions {
    // Where relative names resolve for a text handed over when the host
    // names no project folder, and where a relative project folder or file
    // name is taken from; empty: the current directory when made.
    std::string dataFolder{};
    // Where files the stimulus writes (Register Trace outputs) go; empty:
    // where the data files are read from.
    std::string outputFolder{};
    // The program counter and the program's register accesses, as
    // sim::ReadProgramTrace reads them; none: the PC never changes.
    std::optional<sim::CProgramTrace> pcTrace = std::nullopt;
    // Statements a process may run without time moving on; unset: the engine's own limit.
    std::optional<uint64_t> zeroTimeStepLimit = std::nullopt;
    // Makes the target of each new run on the run's device facts, which it
    // may complete (a firmware's symbols with their addresses); unset: the
    // signal target (with pcTrace when given).
    std::function<std::unique_ptr<sim::ITarget>(kdx::CDeviceFacts& facts)> makeTarget = nullptr;
    // The bench host records what it was handed, once the engine took it, for
    // a front end that shows the texts beside the run (the desktop's dock).
    bool recordOnBench = false;
};

class CSimStimCtrl : public IStimCtrl {
public:
    CSimStimCtrl(std::shared_ptr<CBenchHost> host, CSimRunOptions options);
    ~CSimStimCtrl() override;

    // ---- IStimCtrl ----
    Status GetStimNames(unsigned idType, std::shared_ptr<IEnumStimSignals>& names) override;
    Status AttachKDX(const std::u16string& file) override;
    Status AttachKDXBuf(std::u16string_view text) override;
    Status DetachKDX() override;
    Status DetachKDXBuf() override;
    Status AppendKDX(std::u16string_view text) override;
    Status IsKDXReservedWord(const std::u16string& token, int& reserved) override;
    Status IsPinOrSFR(const std::u16string& name, int& isPinOrSfr) override;
    Status GetSFRFieldType(const std::u16string& field, unsigned& type, unsigned& width) override;
    Status GetSFRType(const std::u16string& name, unsigned& type) override;
    Status GetSFRName(unsigned address, std::u16string& name) override;
    Status WriteSimMessage(const std::u16string& text) override;

    // ---- the run ----
    // Where the run's testbench came from; nothing while none is attached.
    enum class Source { None, Text, File };
    Source Attached() const { return source_; }
    sim::CEngine& Engine() { return *run_.engine; }
    const sim::CEngine& Engine() const { return *run_.engine; }
    // The run's target: a sim::CSignalTarget unless the options make another.
    sim::ITarget& Target() { return *run_.target; }
    const sim::ITarget& Target() const { return *run_.target; }

    // A new run on a new target (the options' makeTarget makes another one
    // now: a firmware was loaded): what is attached is compiled again into
    // it and starts at cycle 0, fired processes are dropped. When it no
    // longer compiles, its errors are told as for an attach and the new run
    // has nothing attached.
    Status Renew();

    // Set before anything is attached or after; each attach keeps them.
    // With a firmware target, onChange also hears every pin the firmware
    // drives and every new value it writes to a register the engine hears
    // written (byProgram set); recording them never stops the simulator.
    std::function<void(const sim::CReport&)> onReport;
    std::function<void(const sim::CSignalChange&)> onChange;
    std::function<void(const sim::CRunError&)> onError;
    // A testbench was refused: its errors, as they go to the output window
    // (a front end that leaves out the output window still shows them).
    std::function<void(const std::vector<std::string>& errors)> onRefused;

private:
    // A run's device facts, target and engine, in the order they must outlive each other.
    struct CRun {
        std::unique_ptr<kdx::CDeviceFacts> facts;
        std::unique_ptr<sim::ITarget> target;
        std::unique_ptr<sim::CEngine> engine;
    };
    // A run on the device as the host describes it now (it may have changed since).
    CRun NewRun(const std::string& dataFolder);
    // Compiles `text` into a new run whose files resolve in `dataFolder`; on
    // success it replaces the run, otherwise its errors go to the output window.
    Status Attach(std::string_view text, const std::string& name, const std::string& dataFolder, Source source);
    void Tell(const std::vector<std::string>& lines);
#if PULSEBOOK_HAS_SIMAVR
    void RecordFirmware(sim::CSimavrTarget& target, const kdx::CDeviceFacts& facts);
#endif
    std::string TextFolder() const;
    std::string Resolved(const std::string& path) const;

    std::shared_ptr<CBenchHost> host_;
    std::shared_ptr<CBenchStimCtrl> facts_;  // the bench host's controller: device facts and output window
    CSimRunOptions options_;
    Source source_ = Source::None;
    // What is attached, for Renew: its text, the name it goes by and where its names resolve.
    std::string attachedText_, attachedName_, attachedFolder_;
    CRun run_;
    unsigned fired_ = 0;  // names the fired texts in errors
};

}  // namespace pulsebook
