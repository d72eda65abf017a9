// The timing model. Each process is played as the simulator would run it:
// the timetable row by row in time order (its repeat iteration by iteration),
// each clock half period by half period, until the window ends. Every write
// goes to a track, one per process and signal: a write in the cycle of the
// track's last one replaces it, and a signal only one process drives keeps
// only real changes. Tracks of a signal several processes drive keep every
// write, and are merged in time order once all processes have played.
//
// A repeat or a clock that stops changing anything is cut short: what it
// would write after that changes nothing either. The timetable's process
// waits from row to row, and the simulator turns each wait of a real time
// into the nearest whole number of cycles on its own: a row's cycle is the
// sum of those waits, not its own time turned into cycles.
#include "sheets/timing/timing_model.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "core/kdx_text.h"
#include "core/labels.h"
#include "core/module.h"
#include "sheets/asynch/asynch_page.h"
#include "sheets/clock/clock_page.h"
#include "sheets/injection/injection_page.h"
#include "sheets/pinreg/pinreg_page.h"
#include "sheets/register/register_kdx.h"

namespace pulsebook {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr uint64_t kNoWindow = UINT64_MAX;

class CTooManyChanges : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The writes of one process to one signal.
class CTrack {
public:
    CTrack(bool keepEveryWrite, size_t& budget) : keepEvery_(keepEveryWrite), budget_(budget) {}

    void Write(uint64_t cycle, const std::string& bits) {
        if (!writes_.empty() && writes_.back().cycle == cycle) {
            writes_.back().bits = bits;
            const size_t n = writes_.size();
            const bool same = n >= 2 ? writes_[n - 2].bits == bits : false;
            if (!keepEvery_ && same) writes_.pop_back();
        } else if (keepEvery_ || bits != current_) {
            if (budget_ == 0) throw CTooManyChanges("");
            --budget_;
            writes_.push_back({cycle, bits});
            ++pushes_;
        }
        current_ = bits;
    }
    size_t Pushes() const { return pushes_; }
    std::vector<CTimingChange>& Writes() { return writes_; }

private:
    bool keepEvery_;
    size_t& budget_;
    std::vector<CTimingChange> writes_;
    std::string current_;  // empty: not known yet
    size_t pushes_ = 0;
};

// The digits of a count as a clock's cells and conditions hold it; nothing
// for any other text (the process would be handed it as it stands).
std::optional<uint64_t> CycleCount(std::string_view text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// What a register value becomes in `width` bits: four bits per hexadecimal
// digit, "x" bits for any other character; the high digits beyond the width
// are cut off.
std::string HexBits(std::string_view value, unsigned width) {
    std::string bits;
    for (char c : value) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        for (int b = 3; b >= 0; --b) bits += d < 0 ? 'x' : ((d >> b) & 1) ? '1' : '0';
    }
    if (bits.size() >= width) return bits.substr(bits.size() - width);
    return std::string(width - bits.size(), '0') + bits;
}

// A bit string as its literal gives it: the last `width` characters of the
// value padded with zeros, each "0", "1" or, for anything else, "x".
std::string BitStringBits(std::string_view value, unsigned width) {
    const std::string padded = "0000000000000000" + std::string(value);
    std::string bits = padded.substr(padded.size() - std::min<size_t>(width, padded.size()));
    for (char& c : bits)
        if (c != '0' && c != '1') c = 'x';
    if (bits.size() < width) bits.insert(0, width - bits.size(), '0');
    return bits;
}

bool IsOneBit(unsigned kind) { return kind == kSignalPin || kind == kSignalBit; }

// The time counts of the table as cycles.
struct CUnitScale {
    uint64_t unitPs = 0;  // 0: the counts are cycles
    uint64_t cyclePs = 1;

    // The cycles one wait of `units` lasts: the simulator turns each wait of
    // a real time into the nearest whole number of cycles (halves up).
    Wide WaitCycles(Wide units) const {
        if (unitPs == 0) return units;
        return (units * unitPs + cyclePs / 2) / cyclePs;
    }
};

std::optional<uint64_t> UnitPicoseconds(const std::string& word) {
    if (word == "ic") return 0;
    if (word == "ns") return 1'000;
    if (word == "us") return 1'000'000;
    if (word == "ms") return 1'000'000'000;
    if (word == "sec") return 1'000'000'000'000;
    return std::nullopt;
}

class CBuilder {
public:
    CBuilder(const CTimingOptions& options) : options_(options), budget_(options.maxChanges) {}

    CTimingModel Build(const CPinRegTable& table, const std::vector<CPinRegSignal>& facts,
                       const CClockSnapshot& clocks) {
        try {
            Plan(table, facts, clocks);
            if (!model_.error.empty()) return Failed();
            window_ = options_.cycles ? *options_.cycles : model_.endless ? EndlessWindow() : kNoWindow;
            PlayTable();
            for (CClockPlan& clock : clocks_) PlayClock(clock);
        } catch (const CTooManyChanges&) {
            const std::string span =
                window_ == kNoWindow ? std::string("the stimulus") : "the first " + std::to_string(window_) + " cycles";
            model_.error = "more than " + std::to_string(options_.maxChanges) + " value changes in " + span +
                           ": ask for fewer cycles";
            return Failed();
        }
        Finish();
        return std::move(model_);
    }

private:
    struct CColumn {
        size_t signal;
        const CPinRegSignal* fact;
        CTrack* track = nullptr;
    };
    struct CRow {
        Wide time;   // in the table's units
        Wide cycle;  // when the process reaches it
        // The cells that change something, by column, in column order: a
        // big table's rows mostly hold "X", which costs nothing here.
        std::vector<std::pair<size_t, std::string>> bits;
    };
    struct CClockPlan {
        size_t signal;
        std::string driver;
        bool startsHigh;
        uint64_t begin = 0, low = 0, high = 0;
        std::optional<uint64_t> end;
        CTrack* track = nullptr;
    };

    // Where a process that runs on has gone round its periods: it starts at
    // `start` and goes round every `period` cycles.
    void Reaches(Wide start, Wide period) {
        const Wide reach = start + period * options_.periodsShown.value_or(0);
        model_.periodsReach = std::max(model_.periodsReach, Clamped(reach));
    }

    uint64_t EndlessWindow() const {
        if (!options_.periodsShown) return kDefaultTimingCycles;
        return std::max(kDefaultTimingCycles, model_.periodsReach);
    }

    CTimingModel Failed() {
        CTimingModel failed;
        failed.error = std::move(model_.error);
        return failed;
    }

    // The signal of `name`, made on first use; a driver more makes it shared.
    size_t SignalOf(const std::string& name, unsigned width, bool vector, const std::string& driver) {
        auto [it, added] = signalIndex_.emplace(name, model_.signals.size());
        if (added) {
            CTimingSignal s;
            s.name = name;
            s.width = width;
            s.vector = vector;
            model_.signals.push_back(std::move(s));
        }
        model_.signals[it->second].drivers.push_back(driver);
        return it->second;
    }

    // ---- planning: what each process is, before anything is played

    void Plan(const CPinRegTable& table, const std::vector<CPinRegSignal>& facts, const CClockSnapshot& clocks) {
        PlanTable(table, facts);
        if (!model_.error.empty()) return;
        for (size_t i = 0; i < clocks.rows.size(); ++i) PlanClock(clocks.rows[i], static_cast<int>(i) + 1);
        // Tracks are made once every signal knows all its drivers.
        tracks_.reserve(columns_.size() + clocks_.size());
        for (CColumn& c : columns_) c.track = &NewTrack(c.signal);
        for (CClockPlan& c : clocks_) c.track = &NewTrack(c.signal);
        for (const CTimingSignal& s : model_.signals)
            if (s.drivers.size() > 1) {
                std::string list;
                for (const std::string& d : s.drivers) list += (list.empty() ? "" : ", ") + d;
                model_.notes.push_back(s.name + " is driven by more than one process (" + list +
                                       "): in a cycle where several write, the one generated later wins.");
            }
    }

    CTrack& NewTrack(size_t signal) {
        tracks_.emplace_back(model_.signals[signal].drivers.size() > 1, budget_);
        trackSignal_.push_back(signal);
        return tracks_.back();
    }

    void PlanTable(const CPinRegTable& table, const std::vector<CPinRegSignal>& facts) {
        const bool hms = IsHmsUnit(table.unit);
        struct CTimed {
            uint32_t time;
            size_t row;
        };
        std::vector<CTimed> timed;
        for (size_t r = 0; r < table.Rows(); ++r) {
            const std::string_view time = TrimBlanks(table.Time(r));
            if (!time.empty()) timed.push_back({PinRegTimeCount(time, hms), r});
        }
        std::stable_sort(timed.begin(), timed.end(), [](const CTimed& a, const CTimed& b) { return a.time < b.time; });

        const size_t columns = std::min(facts.size(), table.signals.size());
        for (size_t k = 0; k < columns; ++k) {
            const CPinRegSignal& fact = facts[k];
            if (!fact.type) {
                model_.notes.push_back(std::string(fact.name) + " is left out: the device does not know it.");
                continue;
            }
            const unsigned kind = fact.type->kind;
            unsigned width = fact.type->width;
            if (IsOneBit(kind))
                width = 1;
            else if (width == 0)
                width = kind == kSignalBitString ? 1 : options_.registerWidth;
            const size_t signal = SignalOf(std::string(fact.name), width, !IsOneBit(kind), kTimetableDriver);
            columnOfTable_.push_back(k);
            columns_.push_back({signal, &fact});
        }
        if (timed.empty() || columns_.empty()) return;

        const std::string word = KdxUnitWord(table.unit);
        const auto unitPs = UnitPicoseconds(word);
        if (!unitPs) {
            model_.error = "the Pin / Register Actions time unit \"" + std::string(table.unit) + "\" is not known";
            return;
        }
        if (*unitPs != 0 && !options_.cyclePs) {
            model_.error = "the Pin / Register Actions times are in " + std::string(table.unit) +
                           " and the device gives no instruction-cycle time to turn them into cycles";
            return;
        }
        scale_ = {*unitPs, options_.cyclePs.value_or(1)};

        // The process waits from row to row, each wait counted in cycles on
        // its own, so a row's cycle is the sum of the waits before it.
        Wide previous = 0, cycle = 0;
        for (const CTimed& t : timed) {
            cycle += scale_.WaitCycles(t.time - previous);
            previous = t.time;
            CRow row{t.time, cycle, {}};
            for (size_t c = 0; c < columns_.size(); ++c)
                if (auto bits = CellBits(*columns_[c].fact, table.Value(t.row, columnOfTable_[c]),
                                         model_.signals[columns_[c].signal].width))
                    row.bits.emplace_back(c, std::move(*bits));
            rows_.push_back(std::move(row));
        }
        if (!table.repeat) return;

        const uint32_t restart = PinRegRepeatCount(table.restart, hms);
        const Wide delay = PinRegRepeatCount(table.delay, hms);
        const Wide last = rows_.back().time;
        const Wide lastCycle = rows_.back().cycle;
        auto first =
            std::find_if(rows_.begin(), rows_.end(), [&](const CRow& r) { return restart == 0 || r.time == restart; });
        if (first != rows_.end()) {
            loopStart_ = static_cast<size_t>(first - rows_.begin());
            period_ = lastCycle - first->cycle + scale_.WaitCycles(delay);
        } else {
            // No loop line and no final wait: the process ends, and a
            // process that ends starts again from the top.
            loopStart_ = 0;
            period_ = lastCycle + scale_.WaitCycles(delay);
            model_.notes.push_back("The restart time " + std::to_string(restart) +
                                   " is no time of the timetable: its process has no loop and no final wait, and is "
                                   "taken to start again from the top every " +
                                   std::to_string(static_cast<uint64_t>(last + delay)) + " " + word + ".");
        }
        if (period_ == 0) {
            model_.notes.push_back(
                "The timetable's repeat takes no time: the simulator would not move on past its "
                "last row, and its values are shown once.");
            loopStart_.reset();
        } else {
            model_.endless = true;
            Reaches(rows_[*loopStart_].cycle, period_);
        }
    }

    // The bits a cell drives, as the process's literal gives them; none when
    // it changes nothing.
    static std::optional<std::string> CellBits(const CPinRegSignal& fact, std::string_view cell, unsigned width) {
        std::string value(TrimBlanks(cell));
        if (value.empty() || value == "X" || value == "x") return std::nullopt;
        if (fact.portRegister) {
            // The field takes the register's value as its bits.
            std::string name(fact.name);
            RewritePortRegister(name, value);
            if (value.empty()) return std::nullopt;
        }
        const unsigned kind = fact.type->kind;
        if (IsOneBit(kind)) return std::string(1, value[0] == '0' ? '0' : '1');
        if (kind == kSignalBitString) return BitStringBits(value, width);
        return HexBits(value, width);
    }

    void PlanClock(const CClockRow& row, int rowNumber) {
        if (!IsCompleteClock(row)) return;
        const std::string label = WithoutLineEnds(row.label);
        const std::string driver = label.empty() ? "clock in row " + std::to_string(rowNumber) : "clock " + label;
        const std::string pin(row.pin);
        const auto leftOut = [&](const std::string& why) {
            model_.notes.push_back("The " + driver + " on " + pin + " is left out: " + why + ".");
        };
        const CClockCondition begin = ParseClockCondition(row.begin);
        const CClockCondition end = ParseClockCondition(row.end);
        if (begin.kind != CClockCondition::None && !begin.IsAbsoluteCycle())
            return leftOut("its Begin \"" + std::string(row.begin) +
                           "\" is not \"At Start\" or an absolute cycle count");
        if (end.kind != CClockCondition::None && !end.IsAbsoluteCycle())
            return leftOut("its End \"" + std::string(row.end) + "\" is not \"Never\" or an absolute cycle count");

        CClockPlan plan;
        plan.driver = driver;
        plan.startsHigh = row.initial == "High";
        const auto count = [&](std::string_view text, const char* what, uint64_t& into) {
            const auto n = CycleCount(text);
            if (!n) leftOut("its " + std::string(what) + " \"" + std::string(text) + "\" is not a number of cycles");
            into = n.value_or(0);
            return n.has_value();
        };
        if (!count(row.lowCycles, "Low Cycles", plan.low) || !count(row.highCycles, "High Cycles", plan.high)) return;
        if (begin.kind == CClockCondition::Cycle && !count(begin.value, "Begin", plan.begin)) return;
        if (end.kind == CClockCondition::Cycle) {
            uint64_t e = 0;
            if (!count(end.value, "End", e)) return;
            plan.end = e;
        }
        if (plan.low == 0 && plan.high == 0 && (!plan.end || *plan.end > plan.begin))
            return leftOut("its period is zero cycles, so the simulator would not move on");
        if (!plan.end) {
            model_.endless = true;
            Reaches(plan.begin, Wide(plan.low) + plan.high);
        }
        plan.signal = SignalOf(pin, 1, false, driver);
        clocks_.push_back(std::move(plan));
    }

    // ---- playing

    static uint64_t Clamped(Wide cycle) { return cycle > kNoWindow ? kNoWindow : static_cast<uint64_t>(cycle); }

    void PlayRows(size_t from, Wide offset) {
        for (size_t r = from; r < rows_.size(); ++r) {
            const uint64_t cycle = Clamped(rows_[r].cycle + offset);
            if (cycle >= window_) return;
            for (const auto& [c, bits] : rows_[r].bits) columns_[c].track->Write(cycle, bits);
        }
    }

    size_t TablePushes() const {
        size_t n = 0;
        for (const CColumn& c : columns_) n += c.track->Pushes();
        return n;
    }

    void PlayTable() {
        if (rows_.empty()) return;
        PlayRows(0, 0);
        if (!loopStart_) return;
        for (Wide offset = period_;; offset += period_) {
            if (Clamped(rows_[*loopStart_].cycle + offset) >= window_) return;
            const size_t before = TablePushes();
            PlayRows(*loopStart_, offset);
            if (TablePushes() == before) return;  // every later iteration changes nothing either
        }
    }

    // The clock's process: each half period drives its level and waits its
    // cycles, shortened to the end cycle; the loop is left once the end
    // cycle is reached, and the pin is left at the second level.
    void PlayClock(const CClockPlan& c) {
        const std::string first = c.startsHigh ? "1" : "0", second = c.startsHigh ? "0" : "1";
        const uint64_t halves[2] = {c.startsHigh ? c.high : c.low, c.startsHigh ? c.low : c.high};
        const std::string* levels[2] = {&first, &second};
        CTrack& track = *c.track;
        uint64_t t = c.begin;
        if (t >= window_) return;
        const bool endsAtOnce = c.end && *c.end <= t;
        if (halves[0] == 0 || halves[1] == 0 || endsAtOnce) {
            // A half period of no cycles drives its level for no time at all:
            // the pin rests at the other level (the first one, with no cycles
            // in the second half, until the end). An end already passed ends
            // the loop after the first half.
            if (halves[1] == 0 && halves[0] != 0 && !endsAtOnce) {
                track.Write(t, first);
                if (c.end && *c.end < window_) track.Write(*c.end, second);
            } else {
                track.Write(t, second);
            }
            return;
        }
        for (;;) {
            for (int h = 0; h < 2; ++h) {
                track.Write(t, *levels[h]);
                const uint64_t step = c.end ? std::min(halves[h], *c.end - t) : halves[h];
                t = step > kNoWindow - t ? kNoWindow : t + step;
                if (c.end && t >= *c.end) {
                    if (t < window_) track.Write(t, second);
                    return;
                }
                if (t >= window_) return;
            }
        }
    }

    // ---- the signals' changes

    void Finish() {
        std::vector<std::vector<size_t>> tracksOf(model_.signals.size());
        for (size_t i = 0; i < tracks_.size(); ++i) tracksOf[trackSignal_[i]].push_back(i);
        uint64_t last = 0;
        bool any = false;
        for (size_t s = 0; s < model_.signals.size(); ++s) {
            std::vector<CTimingChange>& changes = model_.signals[s].changes;
            if (tracksOf[s].size() == 1) {
                changes = std::move(tracks_[tracksOf[s][0]].Writes());
            } else {
                Merge(tracksOf[s], changes);
            }
            if (!changes.empty()) {
                last = std::max(last, changes.back().cycle);
                any = true;
            }
        }
        if (options_.cycles)
            model_.cycles = *options_.cycles;
        else if (model_.endless)
            model_.cycles = EndlessWindow();
        else
            model_.cycles = any ? last + 1 : 1;
    }

    // The writes of several tracks in time order, the later track last in a
    // cycle, as real changes.
    void Merge(const std::vector<size_t>& tracks, std::vector<CTimingChange>& changes) {
        struct CWrite {
            uint64_t cycle;
            size_t rank;
            const std::string* bits;
        };
        std::vector<CWrite> writes;
        for (size_t rank = 0; rank < tracks.size(); ++rank)
            for (const CTimingChange& w : tracks_[tracks[rank]].Writes()) writes.push_back({w.cycle, rank, &w.bits});
        std::stable_sort(writes.begin(), writes.end(), [](const CWrite& a, const CWrite& b) {
            return a.cycle != b.cycle ? a.cycle < b.cycle : a.rank < b.rank;
        });
        for (const CWrite& w : writes) {
            if (!changes.empty() && changes.back().cycle == w.cycle) {
                changes.back().bits = *w.bits;
                const size_t n = changes.size();
                if (n >= 2 && changes[n - 2].bits == *w.bits) changes.pop_back();
            } else if (changes.empty() || changes.back().bits != *w.bits) {
                changes.push_back({w.cycle, *w.bits});
            }
        }
    }

    const CTimingOptions& options_;
    size_t budget_;
    CTimingModel model_;
    std::map<std::string, size_t> signalIndex_;
    std::vector<CTrack> tracks_;
    std::vector<size_t> trackSignal_;

    std::vector<CColumn> columns_;
    std::vector<size_t> columnOfTable_;
    std::vector<CRow> rows_;
    CUnitScale scale_;
    std::optional<size_t> loopStart_;
    Wide period_ = 0;  // in cycles

    std::vector<CClockPlan> clocks_;
    uint64_t window_ = kNoWindow;
};

}  // namespace

CTimingModel BuildTimingModel(const CPinRegTable& table, const std::vector<CPinRegSignal>& facts,
                              const CClockSnapshot& clocks, const CTimingOptions& options) {
    return CBuilder(options).Build(table, facts, clocks);
}

CTimingModel BuildTimingModel(const CModule& module, CTimingOptions options) {
    options.registerWidth = module.device.dataWordWidth == 2 ? 16 : 8;
    CPinRegTable table;
    std::vector<CPinRegSignal> facts;
    if (const auto* page = dynamic_cast<const CPinRegActionsPage*>(module.Page(PageId::PinReg));
        page && page->IsInitialised()) {
        table = page->Table();
        facts = page->SignalFacts();
    }
    CClockSnapshot clocks;
    if (const auto* page = dynamic_cast<const CClockPage*>(module.Page(PageId::Clock)); page && page->IsInitialised())
        clocks = page->Snapshot(false);
    return BuildTimingModel(table, facts, clocks, options);
}

namespace {

// "A, B and C".
std::string ListText(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

// `one` and `several`: what the items do, as one item or several say it ("waits", "wait").
std::string Line(const char* caption, const std::vector<std::string>& items, const char* one, const char* several) {
    const bool single = items.size() == 1;
    return std::string(caption) + ": " + ListText(items) + " " + (single ? one : several) +
           ": Apply and run to see what " + (single ? "it drives." : "they drive.");
}

}  // namespace

std::optional<uint64_t> TimingLengthCycles(std::string_view text, std::optional<uint64_t> cyclePs, std::string& error) {
    const std::string shown(text);
    text = TrimBlanks(text);
    // The number: digits with at most one decimal point, as an exact fraction.
    Wide whole = 0, scale = 1;
    size_t at = 0, digits = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        if (++digits > 24) {
            error = "\"" + shown + "\" has too many digits";
            return std::nullopt;
        }
        whole = whole * 10 + static_cast<unsigned>(c - '0');
        if (point) scale *= 10;
    }
    const std::string_view unit = TrimBlanks(text.substr(at));
    static const std::pair<std::string_view, uint64_t> units[] = {{"s", 1'000'000'000'000},
                                                                  {"sec", 1'000'000'000'000},
                                                                  {"ms", 1'000'000'000},
                                                                  {"us", 1'000'000},
                                                                  {"ns", 1'000},
                                                                  {"ps", 1}};
    if (digits == 0) {
        error = "\"" + shown + "\" is neither a number of cycles nor a time (64000, 4 ms)";
        return std::nullopt;
    }
    Wide cycles = 0;
    if (unit.empty() || unit == "cyc" || unit == "cycles") {
        if (point) {
            error = "\"" + shown + "\" is no whole number of cycles";
            return std::nullopt;
        }
        cycles = whole;
    } else {
        const auto it =
            std::find_if(std::begin(units), std::end(units), [&](const auto& u) { return u.first == unit; });
        if (it == std::end(units)) {
            error = "\"" + shown + "\" is neither a number of cycles nor a time (64000, 4 ms)";
            return std::nullopt;
        }
        if (!cyclePs || *cyclePs == 0) {
            error = "\"" + shown + "\" is a time, and the device gives no instruction-cycle time: give cycles";
            return std::nullopt;
        }
        const Wide ps = whole * it->second;
        const Wide per = scale * *cyclePs;
        cycles = (ps + per / 2) / per;
    }
    if (cycles == 0) {
        error = "\"" + shown + "\" is no cycle long";
        return std::nullopt;
    }
    if (cycles > kNoWindow - 1) {
        error = "\"" + shown + "\" is more cycles than a run can count";
        return std::nullopt;
    }
    error.clear();
    return static_cast<uint64_t>(cycles);
}

std::vector<std::string> TimingPagesLeftOut(const CModule& module) {
    std::vector<std::string> lines;
    if (auto* page = dynamic_cast<CAsynchPage*>(module.Page(PageId::Asynch)); page && page->Window())
        if (const int rows = page->FilledRowCount(); rows > 0)
            lines.push_back("Asynch: " + std::string(rows == 1 ? "its row runs" : std::to_string(rows) + " rows run") +
                            " only when fired: Fire one while the run goes to see it in the run.");
    if (IStimPage* page = module.Page(PageId::Advanced); page && page->Window()) {
        std::vector<std::string> names;
        for (const CProcessName& n : page->ProcessNames()) names.push_back(n.name);
        if (!names.empty())
            lines.push_back(Line("Advanced Pin / Register", names, "waits on conditions of the running program",
                                 "wait on conditions of the running program"));
    }
    if (auto* page = dynamic_cast<CRegInjectionPage*>(module.Page(PageId::Injection)); page && page->Window()) {
        // Every row that makes a process, by its label or, without one, its row and register.
        std::vector<std::string> rows;
        const CInjectionSnapshot snapshot = page->Snapshot(false);
        for (size_t r = 0; r < snapshot.rows.size(); ++r) {
            const CInjectionRow& row = snapshot.rows[r];
            if (row.file == kBrowseForFilename) continue;
            const std::string label = CleanCellText(row.label);
            rows.push_back(!label.empty() ? label : "row " + std::to_string(r + 1) + " (" + std::string(row.reg) + ")");
        }
        if (!rows.empty())
            lines.push_back(Line("Register Injection", rows, "writes when the program reads or reaches a trigger",
                                 "write when the program reads or reaches a trigger"));
    }
    return lines;
}

}  // namespace pulsebook
