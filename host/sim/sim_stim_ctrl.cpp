// The simulation host's stimulus controller. The device facts and the output
// window are the bench host's; what is attached is compiled into a new run
// (a fresh signal target and engine) that replaces the old one only once it
// compiled, so a refused testbench leaves the run as it was. A fired text is
// compiled into the running engine.
#include "host/sim/sim_stim_ctrl.h"

#include <filesystem>
#include <map>

#include "platform/file_io.h"
#include "platform/text.h"
#if PULSEBOOK_HAS_SIMAVR
#include "sim/simavr/simavr_target.h"
#endif

namespace pulsebook {

// facts_ is read from host_ because the parameter has been moved from by then, which relies on
// host_ being declared before facts_. The first run is built in the body, once the folders are
// settled, since NewRun reads options_. Its observers capture this, so the controller must stay at
// one address.
CSimStimCtrl::CSimStimCtrl(std::shared_ptr<CBenchHost> host, CSimRunOptions options)
    : host_(std::move(host)), facts_(host_->StimCtrl()), options_(std::move(options)) {
    if (options_.dataFolder.empty()) options_.dataFolder = CurrentDirectory();
    options_.dataFolder = AbsolutePath(options_.dataFolder);
    // An empty name stays empty: it means that written files go where the data files are read
    // from.
    if (!options_.outputFolder.empty()) options_.outputFolder = AbsolutePath(options_.outputFolder);
    run_ = NewRun(options_.dataFolder);
}

CSimStimCtrl::~CSimStimCtrl() = default;

// Facts, target and engine are built in that order because each later one is made from the earlier
// ones. All three live on the heap, so moving the CRun leaves references between them valid. run_
// is not touched, so a caller can drop the result and keep the old run.
CSimStimCtrl::CRun CSimStimCtrl::NewRun(const std::string& dataFolder) {
    CRun run;
    run.facts = std::make_unique<kdx::CDeviceFacts>(DeviceFactsOf(host_->Device()));
    // makeTarget takes precedence over pcTrace. It may complete the facts, so it has to run before
    // the engine is built on them.
    if (options_.makeTarget)
        run.target = options_.makeTarget(*run.facts);
    else if (options_.pcTrace)
        run.target = std::make_unique<sim::CSignalTarget>(*options_.pcTrace);
    else
        run.target = std::make_unique<sim::CSignalTarget>();
    sim::CEngineOptions engine;
    engine.dataFolder = dataFolder;
    engine.outputFolder = options_.outputFolder;
    if (options_.zeroTimeStepLimit) engine.zeroTimeStepLimit = *options_.zeroTimeStepLimit;
    engine.cyclePs = host_->Device().instructionCyclePs;
    run.engine = std::make_unique<sim::CEngine>(*run.target, *run.facts, std::move(engine));
    // Observers are looked up when called, so that setting one later reaches every run.
    run.engine->OnReport([this](const sim::CReport& r) {
        if (onReport) onReport(r);
    });
    run.engine->OnSignalChange([this](const sim::CSignalChange& c) {
        if (onChange) onChange(c);
    });
    run.engine->OnError([this](const sim::CRunError& e) {
        if (onError) onError(e);
    });
#if PULSEBOOK_HAS_SIMAVR
    // The cast gives null for any other kind of target, and then nothing is recorded.
    if (auto* firmware = dynamic_cast<sim::CSimavrTarget*>(run.target.get())) RecordFirmware(*firmware, *run.facts);
#endif
    return run;
}

#if PULSEBOOK_HAS_SIMAVR
// What the firmware changes goes to the change observer by the device's
// names: each pin, and each register at its address.
void CSimStimCtrl::RecordFirmware(sim::CSimavrTarget& target, const kdx::CDeviceFacts& facts) {
    std::vector<uint32_t> pins;
    std::map<uint32_t, const kdx::CSignalFact*> registers;
    for (uint32_t i = 0; i < facts.signals.size(); ++i) {
        const kdx::CSignalFact& s = facts.signals[i];
        if (s.kind == kdx::ESignalKind::Pin) pins.push_back(i);
        // When several registers share an address, try_emplace keeps the first, so a change there
        // is reported under that name.
        if (s.kind == kdx::ESignalKind::Register && s.address) registers.try_emplace(*s.address, &s);
    }
    // The callback holds the facts by reference and the map points into facts.signals, so that
    // vector must not be resized while the target lives. CRun destroys the target before the
    // facts.
    target.Record(pins, [this, &facts, registers = std::move(registers)](const sim::CRecordedChange& c) {
        if (!onChange) return;
        sim::CSignalChange change{.cycle = c.cycle, .signal = {}, .value = c.value, .width = 1, .byProgram = true};
        // c.at has two meanings: an index into facts.signals for a pin, an address for a register.
        // A pin keeps the width of 1 set above.
        if (c.pin) {
            change.signal = facts.signals[c.at].name;
        } else {
            const auto r = registers.find(c.at);
            if (r == registers.end()) return;
            change.signal = r->second->name;
            change.width = static_cast<uint8_t>(r->second->width);
        }
        onChange(change);
    });
}
#endif

// The output window gets the errors one by one, onRefused gets the whole list once.
void CSimStimCtrl::Tell(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) facts_->WriteSimMessage(Widen(line));
    if (onRefused) onRefused(lines);
}

// A relative name is taken from where the controller was made: the current
// directory moves while the component attaches.
std::string CSimStimCtrl::Resolved(const std::string& path) const {
    // Normalizing works on the text alone and needs no existing file: with the data folder
    // /work/run, "../a.kdx" becomes /work/a.kdx.
    const std::filesystem::path p(path);
    return p.is_absolute() ? path : (std::filesystem::path(options_.dataFolder) / p).lexically_normal().string();
}

std::string CSimStimCtrl::TextFolder() const {
    if (const auto& project = host_->ProjectFolder()) return Resolved(*project);
    return options_.dataFolder;
}

// The text is loaded into a separate run first. On a refusal that run is dropped on return, before
// any member has changed, so the old testbench, its source and its fired count all survive.
Status CSimStimCtrl::Attach(std::string_view text, const std::string& name, const std::string& dataFolder,
                            Source source) {
    CRun run = NewRun(dataFolder);
    const sim::CLoadResult loaded = run.engine->Load(text, name);
    if (!loaded.ok) {
        Tell(loaded.errors);
        return Status::Fail;
    }
    // The old engine goes before the target it drives and the facts it read.
    run_.engine = std::move(run.engine);
    run_.target = std::move(run.target);
    run_.facts = std::move(run.facts);
    source_ = source;
    fired_ = 0;
    // Renew compiles from this copy, as the caller's view need not outlive the call.
    attachedText_ = std::string(text);
    attachedName_ = name;
    attachedFolder_ = dataFolder;
    return Status::Ok;
}

// With something attached, a successful Attach has already swapped the run in. Otherwise an empty
// run on the options' data folder takes over, and Fail is returned only if a testbench was
// refused, whose errors Attach has told.
Status CSimStimCtrl::Renew() {
    if (source_ != Source::None &&
        Succeeded(Attach(std::string(attachedText_), attachedName_, attachedFolder_, source_)))
        return Status::Ok;
    const bool refused = source_ != Source::None;
    CRun run = NewRun(options_.dataFolder);
    // Moved member by member, engine first: assigning the whole CRun would go in declaration order
    // and free the old facts while the old engine still stood on them.
    run_.engine = std::move(run.engine);
    run_.target = std::move(run.target);
    run_.facts = std::move(run.facts);
    source_ = Source::None;
    fired_ = 0;
    attachedText_.clear();
    return refused ? Status::Fail : Status::Ok;
}

// ---- what the component hands over

Status CSimStimCtrl::AttachKDX(const std::u16string& file) {
    if (host_->IsFailing("AttachKDX")) return Status::Fail;
    const std::string path = Narrow(file);
    const auto text = ReadWholeFile(Resolved(path));
    if (!text) {
        Tell({text.error().message});
        return Status::Fail;
    }
    // The testbench's own file names resolve beside it, while errors show the path as handed over.
    // With the data folder /work, "stim/a.kdx" is read from /work/stim/a.kdx and its names resolve
    // in /work/stim.
    const std::string folder = std::filesystem::path(Resolved(path)).parent_path().string();
    const Status status = Attach(*text, path, folder, Source::File);
    if (Succeeded(status) && options_.recordOnBench) facts_->AttachKDX(file);
    return status;
}

Status CSimStimCtrl::AttachKDXBuf(std::u16string_view text) {
    if (host_->IsFailing("AttachKDXBuf")) return Status::Fail;
    const Status status = Attach(Narrow(text), "(applied testbench)", TextFolder(), Source::Text);
    if (Succeeded(status) && options_.recordOnBench) facts_->AttachKDXBuf(text);
    return status;
}

Status CSimStimCtrl::DetachKDX() {
    if (host_->IsFailing("DetachKDX")) return Status::Fail;
    // Only a testbench that came from a file is unloaded. One attached as text keeps running, and
    // the call still returns Ok.
    if (source_ == Source::File) {
        run_.engine->Unload();
        source_ = Source::None;
        attachedText_.clear();
    }
    if (options_.recordOnBench) facts_->DetachKDX();
    return Status::Ok;
}

Status CSimStimCtrl::DetachKDXBuf() {
    // The counterpart for text: an attached file is left alone.
    if (source_ == Source::Text) {
        run_.engine->Unload();
        source_ = Source::None;
        attachedText_.clear();
    }
    if (options_.recordOnBench) facts_->DetachKDXBuf();
    return Status::Ok;
}

Status CSimStimCtrl::AppendKDX(std::u16string_view text) {
    if (host_->IsFailing("AppendKDX")) return Status::Fail;
    // The count goes up before the result is known, so a refused text uses up its number: if the
    // second is refused, the next is "(fired testbench 3)". A new attach starts again from 1.
    const sim::CLoadResult loaded =
        run_.engine->Append(Narrow(text), "(fired testbench " + std::to_string(++fired_) + ")");
    if (loaded.ok) {
        if (options_.recordOnBench) facts_->AppendKDX(text);
        return Status::Ok;
    }
    Tell(loaded.errors);
    return Status::Fail;
}

// ---- the device facts and the output window: the bench host's

Status CSimStimCtrl::GetStimNames(unsigned idType, std::shared_ptr<IEnumStimSignals>& names) {
    // This and the queries below ask the bench host's controller, not the run's own CDeviceFacts,
    // so they do not depend on what is attached.
    return facts_->GetStimNames(idType, names);
}
Status CSimStimCtrl::IsKDXReservedWord(const std::u16string& token, int& reserved) {
    return facts_->IsKDXReservedWord(token, reserved);
}
Status CSimStimCtrl::IsPinOrSFR(const std::u16string& name, int& isPinOrSfr) {
    return facts_->IsPinOrSFR(name, isPinOrSfr);
}
Status CSimStimCtrl::GetSFRFieldType(const std::u16string& field, unsigned& type, unsigned& width) {
    return facts_->GetSFRFieldType(field, type, width);
}
Status CSimStimCtrl::GetSFRType(const std::u16string& name, unsigned& type) { return facts_->GetSFRType(name, type); }
Status CSimStimCtrl::GetSFRName(unsigned address, std::u16string& name) { return facts_->GetSFRName(address, name); }
Status CSimStimCtrl::WriteSimMessage(const std::u16string& text) { return facts_->WriteSimMessage(text); }

}  // namespace pulsebook
