// The run session. A run to the limit goes step by step, each step the next
// cycle at which anything happens, so a slice costs what happens in it and
// never the simulated time in between; once nothing more happens before the
// limit, one RunUntil takes the run there.
#include "host/sim/run_session.h"

#include <algorithm>
#include <map>

namespace pulsebook {

std::string CycleTimeText(uint64_t cycle, std::optional<uint64_t> cyclePs) {
    if (!cyclePs) return "-";
    __extension__ typedef unsigned __int128 Wide;
    // Cycle 0 is told in the unit of one cycle: "0 us", not "0 ps".
    const Wide ps = static_cast<Wide>(cycle == 0 ? 1 : cycle) * *cyclePs;
    static const std::pair<uint64_t, const char*> units[] = {
        {1'000'000'000'000, "s"}, {1'000'000'000, "ms"}, {1'000'000, "us"}, {1'000, "ns"}, {1, "ps"}};
    for (auto [scale, name] : units) {
        if (ps < scale && scale != 1) continue;
        if (cycle == 0) return std::string("0 ") + name;
        const Wide whole = ps / scale;
        std::string text = std::to_string(static_cast<uint64_t>(whole > UINT64_MAX ? UINT64_MAX : whole));
        if (const uint64_t rest = static_cast<uint64_t>(ps % scale); rest != 0) {
            std::string fraction = std::to_string(rest);
            fraction.insert(0, std::to_string(scale).size() - 1 - fraction.size(), '0');
            while (fraction.back() == '0') fraction.pop_back();
            text += "." + fraction;
        }
        return text + " " + name;
    }
    return "0 s";  // not reached: every time has a unit
}

std::string FiredSummary(std::string_view text) {
    std::string first;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        constexpr std::string_view kReport = "report \"";
        if (line.size() >= kReport.size() + 2 && line.starts_with(kReport) && line.ends_with("\";")) {
            std::string said(line.substr(kReport.size(), line.size() - kReport.size() - 2));
            for (size_t at = said.find("\"\""); at != std::string::npos; at = said.find("\"\"", at + 1))
                said.erase(at, 1);
            return said;
        }
        if (first.empty() && !line.empty()) first = line;
    }
    return first;
}

CRunSession::CRunSession(CSimStimCtrl& ctrl, const CBenchHost& host) : ctrl_(ctrl), host_(host) {
    ctrl_.onReport = [this](const sim::CReport& r) {
        if (lines_.size() >= kMaxLines) {
            truncated_ = true;
            return;
        }
        lines_.push_back({CRunLine::EKind::Report, r.cycle, std::string(r.process), std::string(r.text)});
    };
    ctrl_.onChange = [this](const sim::CSignalChange& c) { Record(c); };
    ctrl_.onError = [this](const sim::CRunError& e) {
        // An error is kept even past the limit: it is what the user must see.
        lines_.push_back({CRunLine::EKind::Error, e.cycle, e.process, e.Text()});
    };
}

CRunSession::~CRunSession() {
    ctrl_.onReport = nullptr;
    ctrl_.onChange = nullptr;
    ctrl_.onError = nullptr;
}

void CRunSession::Clear() {
    running_ = finished_ = error_ = fired_ = truncated_ = false;
    lines_.clear();
    signals_.clear();
    signalIndex_.clear();
    changes_.clear();
    ++version_;
    ++epoch_;
}

void CRunSession::Restarted() { Clear(); }

void CRunSession::Fired(std::string what) {
    // The fired process may have something to do: the run is no longer over.
    fired_ = true;
    finished_ = false;
    lines_.push_back({CRunLine::EKind::Fired, Cycle(), std::string(), std::move(what)});
    ++version_;
}

void CRunSession::Record(const sim::CSignalChange& c) {
    if (changes_.size() >= kMaxChanges) {
        truncated_ = true;
        return;
    }
    auto at = signalIndex_.find(c.signal);  // by the view: no string made for a signal already known
    if (at == signalIndex_.end()) {
        at = signalIndex_.emplace(std::string(c.signal), static_cast<uint32_t>(signals_.size())).first;
        CRunSignal s;
        s.name = std::string(c.signal);
        s.width = c.width;
        // A register is a vector whatever its width; a pin or a field is one when it has several bits.
        const std::vector<CSfrEntry>& registers = host_.Device().sfrs;
        s.vector = c.width > 1 || std::any_of(registers.begin(), registers.end(),
                                              [&](const CSfrEntry& e) { return e.name == s.name; });
        signals_.push_back(std::move(s));
    }
    changes_.push_back({c.cycle, at->second, c.value});
}

uint64_t CRunSession::Cycle() const { return ctrl_.Engine().Cycle(); }

void CRunSession::SetLimit(uint64_t cycles) {
    if (cycles == limit_) return;
    limit_ = cycles;
    ++version_;
}

ERunState CRunSession::State() const {
    if (error_ || ctrl_.Engine().Stopped()) return ERunState::Error;
    if (running_) return ERunState::Running;
    if (finished_) return ERunState::Finished;
    if (ctrl_.Attached() == CSimStimCtrl::Source::None && !fired_ && !freeRunning_) return ERunState::Empty;
    if (Cycle() >= limit_) return ERunState::AtLimit;
    return ERunState::Ready;
}

void CRunSession::Ended(sim::ERunEnd end) {
    if (end == sim::ERunEnd::Error) error_ = true;
    if (end == sim::ERunEnd::Finished) finished_ = true;
    if (end != sim::ERunEnd::Reached) running_ = false;
}

void CRunSession::Run() {
    if (State() != ERunState::Ready) return;
    running_ = true;
    ++version_;
}

void CRunSession::SetFreeRunning(bool freeRunning) {
    if (freeRunning == freeRunning_) return;
    freeRunning_ = freeRunning;
    ++version_;
}

void CRunSession::RecordProgramChange(uint64_t cycle, std::string_view signal, unsigned width, uint64_t value) {
    Record({.cycle = cycle, .signal = signal, .value = value, .width = static_cast<uint8_t>(width)});
    ++version_;
}

bool CRunSession::SliceCycles(uint64_t cycles) {
    if (!freeRunning_) return Slice();
    if (!running_) return false;
    sim::CEngine& engine = ctrl_.Engine();
    const uint64_t at = engine.Cycle();
    const uint64_t to = std::min(limit_, cycles > limit_ - std::min(at, limit_) ? limit_ : at + cycles);
    // A program runs on after the testbench's last process waits for ever: only an error ends it.
    if (engine.RunUntil(std::max(to, at)) == sim::ERunEnd::Error) {
        error_ = true;
        running_ = false;
    }
    if (engine.Cycle() >= limit_) running_ = false;
    ++version_;
    return running_;
}

bool CRunSession::Slice(unsigned maxSteps) {
    if (freeRunning_) return SliceCycles(kFreeSliceCycles);
    if (!running_) return false;
    sim::CEngine& engine = ctrl_.Engine();
    for (unsigned step = 0; running_ && step < maxSteps; ++step) {
        const uint64_t next = engine.NextEventCycle();
        if (next == sim::kNever) {
            finished_ = true;
            running_ = false;
        } else if (next >= limit_) {
            Ended(engine.RunUntil(limit_));
            running_ = false;
        } else {
            Ended(engine.Step());
        }
    }
    ++version_;
    return running_;
}

void CRunSession::Pause() {
    if (!running_) return;
    running_ = false;
    ++version_;
}

void CRunSession::Step() {
    running_ = false;
    const ERunState state = State();
    if (state == ERunState::Empty || state == ERunState::Error || state == ERunState::Finished) return;
    sim::CEngine& engine = ctrl_.Engine();
    if (freeRunning_) {
        // One instruction: the program moves on by the cycles the one at its PC takes.
        if (engine.RunUntil(engine.Cycle() + 1) == sim::ERunEnd::Error) error_ = true;
    } else if (engine.NextEventCycle() == sim::kNever) {
        finished_ = true;
    } else {
        Ended(engine.Step());
    }
    ++version_;
}

void CRunSession::Reset() {
    // The fired processes go with the record of what they did.
    ctrl_.Engine().Reset();
    Clear();
}

const std::vector<std::string>& CRunSession::Notices() const { return ctrl_.Engine().Notices(); }

std::vector<CRunProcessLane> CRunSession::ProcessLanes(const std::vector<std::string>& named) const {
    std::vector<CRunProcessLane> lanes;
    std::map<std::string, size_t, std::less<>> index;
    const auto laneOf = [&](const std::string& process) -> CRunProcessLane& {
        auto [it, added] = index.emplace(process, lanes.size());
        if (added) lanes.push_back({process, {}, {}});
        return lanes[it->second];
    };
    for (const std::string& process : named) laneOf(process);
    // An unlabelled process has its line for a name; its reports say nothing a lane would add.
    for (const CRunLine& line : lines_)
        if (line.kind == CRunLine::EKind::Report && !line.process.empty() &&
            line.process.rfind("process at line ", 0) != 0)
            laneOf(line.process).reports.push_back(line.cycle);
    for (const sim::CNotice& notice : ctrl_.Engine().NoticeDetails()) {
        CRunProcessLane& lane = laneOf(notice.process);
        lane.notice += lane.notice.empty() ? notice.text : "; " + notice.text;
    }
    return lanes;
}

}  // namespace pulsebook
