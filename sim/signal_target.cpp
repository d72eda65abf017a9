// The signal target: values in maps, the program's doings replayed from a
// trace in cycle order. The trace readers take the two small formats of a
// recorded run: a VCD (only its declarations, time stamps and value changes
// matter here) and lines of "CYCLE ADDRESS [R|W REGISTER [VALUE]]".
#include "sim/signal_target.h"

#include <algorithm>
#include <charconv>

#include "platform/file_io.h"

namespace pulsebook::sim {

namespace {

// The low `width` bits set: width 3 gives 0b111. Widths of 64 and up are answered apart, because
// shifting a 64-bit value by 64 or more is undefined in C++.
uint64_t Mask(unsigned width) { return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Splits a text into blank-separated words, giving each with its line.
class CWords {
public:
    // Keeps only a view, as do the words it hands out, so the text must outlive both.
    explicit CWords(std::string_view text) : text_(text) {}
    bool Next(std::string_view& word) {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) {
            // Lines are counted only while skipping the blanks before a word, so after a
            // successful Next, Line() is the line of the word just returned.
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
        if (pos_ >= text_.size()) return false;
        const size_t start = pos_;
        while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
        word = text_.substr(start, pos_ - start);
        return true;
    }
    size_t Line() const { return line_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t line_ = 1;
};

// True only when the whole word is a number in `base` that fits 64 bits: "12a" in base 10, a sign,
// a "0x" prefix and an overflow all fail. `out` may already hold the leading digits when it
// returns false ("12a" leaves 12), so callers use it only on true.
bool ParseUnsigned(std::string_view s, int base, uint64_t& out) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && end == s.data() + s.size();
}

std::string Where(const std::string& name, size_t line) { return name + ":" + std::to_string(line) + ": "; }

// The femtoseconds of a "$timescale 10 ns $end" body (already split).
std::optional<uint64_t> TimescaleFs(std::string_view body) {
    // Blanks are dropped so that "10 ns" and "10ns" read alike: both become "10ns", split into 10
    // and "ns", giving 10 * 1000000 = 10000000 fs. A body without a leading number, or with a unit
    // outside the table, gives nullopt.
    std::string compact;
    for (char c : body)
        if (!IsBlank(c)) compact += c;
    size_t digits = 0;
    while (digits < compact.size() && compact[digits] >= '0' && compact[digits] <= '9') ++digits;
    uint64_t magnitude = 0;
    if (!ParseUnsigned(std::string_view(compact).substr(0, digits), 10, magnitude)) return std::nullopt;
    const std::string unit = compact.substr(digits);
    static const std::pair<const char*, uint64_t> kUnits[] = {
        {"s", 1000000000000000ULL}, {"ms", 1000000000000ULL}, {"us", 1000000000ULL},
        {"ns", 1000000ULL},         {"ps", 1000ULL},          {"fs", 1ULL}};
    for (const auto& [word, fs] : kUnits)
        if (unit == word) return magnitude * fs;
    return std::nullopt;
}

// One pass over the words: declarations fill `codes`, then each value change is looked up there
// and becomes an event at the latest time stamp. The first malformed word ends the reading with an
// error and no trace.
CTraceReadResult ParseVcdTrace(std::string_view text, const std::string& name, std::optional<uint64_t> cyclePs) {
    CWords words(text);
    std::string_view w;
    // The transparent comparison lets find() take a string_view without building a string for
    // every value change.
    std::map<std::string, CTraceEvent::EKind, std::less<>> codes;  // identifier code -> what it carries
    std::optional<uint64_t> scaleFs;
    bool definitions = true;
    bool sawPc = false;
    uint64_t time = 0;
    CProgramTrace trace;
    auto fail = [&](const std::string& what) {
        return CTraceReadResult{std::nullopt, Where(name, words.Line()) + what};
    };
    // Turns a time stamp into the cycle it falls in, rounding down: at 10 ns a unit and 200000 ps
    // a cycle, stamp 50 is 500 ns, 2.5 cycles, so cycle 2. Without a timescale or a cycle length
    // the stamp itself is taken as the cycle. The product is formed in floating point since it
    // could pass 64 bits.
    auto cycleOf = [&](uint64_t t) -> uint64_t {
        if (scaleFs && cyclePs && *cyclePs > 0)
            return static_cast<uint64_t>(static_cast<long double>(t) * static_cast<long double>(*scaleFs) /
                                         (static_cast<long double>(*cyclePs) * 1000.0L));
        return t;
    };
    auto change = [&](std::string_view bits, std::string_view code) -> bool {
        const auto it = codes.find(code);
        if (it == codes.end()) return true;  // a variable that is not the program's
        uint64_t value = 0;
        for (char c : bits) {
            if (c != '0' && c != '1') return true;  // x or z: nothing the program did
            value = value << 1 | static_cast<uint64_t>(c - '0');
        }
        CTraceEvent e{cycleOf(time), it->second, static_cast<uint32_t>(value), 0};
        // Set by an access that really occurs; declaring RD or WR is not enough.
        if (it->second != CTraceEvent::EKind::ProgramCounter) trace.hasRegisterAccess = true;
        trace.events.push_back(e);
        return true;
    };
    while (words.Next(w)) {
        // Identifier codes may themselves begin with '$', but they don't reach this test: a
        // scalar's code is joined to its value, and a vector's or real's is read together with it
        // below.
        if (w.size() > 1 && w[0] == '$') {
            if (w == "$enddefinitions") definitions = false;
            // The dump keywords enclose real value changes, so only the word itself is skipped and
            // the changes go through the loop as usual. The closing $end then turns up alone and
            // is skipped here too.
            if (w == "$dumpvars" || w == "$dumpall" || w == "$dumpon" || w == "$dumpoff" || w == "$end") continue;
            if (w == "$var") {
                std::string_view type, width, code, reference;
                if (!words.Next(type) || !words.Next(width) || !words.Next(code) || !words.Next(reference))
                    return fail("a $var without its name");
                // Only the exact references PC, RD and WR matter. A bit range written as a
                // separate word, as in "PC [15:0]", is left to the loop below that reads up to
                // $end.
                if (reference == "PC") codes[std::string(code)] = CTraceEvent::EKind::ProgramCounter, sawPc = true;
                if (reference == "RD") codes[std::string(code)] = CTraceEvent::EKind::Read;
                if (reference == "WR") codes[std::string(code)] = CTraceEvent::EKind::Write;
            }
            // Everything else of the keyword up to its $end.
            std::string body;
            std::string_view rest;
            const std::string keyword(w);
            // Remembered because a missing $end is noticed only at the end of the text, where
            // Line() would no longer point at the keyword.
            const size_t keywordLine = words.Line();
            bool closed = false;
            while (words.Next(rest)) {
                if (rest == "$end") {
                    closed = true;
                    break;
                }
                body += rest;
                body += ' ';
            }
            if (!closed)
                return CTraceReadResult{std::nullopt, Where(name, keywordLine) + keyword + " without its $end"};
            if (keyword == "$timescale") {
                scaleFs = TimescaleFs(body);
                if (!scaleFs) return fail("a timescale this reader does not know: " + body);
            }
            continue;
        }
        if (definitions) return fail("a value change before $enddefinitions");
        if (w[0] == '#') {
            uint64_t t = 0;
            if (!ParseUnsigned(w.substr(1), 10, t)) return fail("a time stamp that is not a number: " + std::string(w));
            // An equal stamp is allowed; going back is refused, which keeps the events in cycle
            // order.
            if (t < time) return fail("a time stamp that goes back: " + std::string(w));
            time = t;
        } else if (w[0] == 'b' || w[0] == 'B') {
            std::string_view code;
            if (!words.Next(code)) return fail("a vector value without its identifier code");
            change(w.substr(1), code);
        } else if (w[0] == 'r' || w[0] == 'R') {
            std::string_view code;
            // Reals produce no event, but their code must still be consumed or it would be taken
            // for the next value change.
            if (!words.Next(code)) return fail("a real value without its identifier code");
        } else if (w[0] == '0' || w[0] == '1' || w[0] == 'x' || w[0] == 'X' || w[0] == 'z' || w[0] == 'Z') {
            // A scalar has its code attached: "1!" is value 1 for code "!".
            change(w.substr(0, 1), w.substr(1));
        } else {
            return fail("not a value change: " + std::string(w));
        }
    }
    if (definitions) return fail("no $enddefinitions");
    if (!sawPc) return {std::nullopt, name + ": no variable named PC"};
    return {std::move(trace), {}};
}

// Reads one record per line, with decimal cycles and hexadecimal addresses and values. "120 1A4 W
// 20 FF" gives two events at cycle 120: the program counter at 0x1A4, then a write of 0xFF to
// 0x20. Blank and comment-only lines are passed over, so an empty text gives an empty trace, not
// an error.
CTraceReadResult ParseLineTrace(std::string_view text, const std::string& name) {
    CProgramTrace trace;
    size_t lineNo = 0;
    uint64_t last = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        ++lineNo;
        // Cut before splitting, so words in a comment count neither as fields nor towards the
        // limit of five.
        if (const size_t c = line.find("//"); c != std::string_view::npos) line = line.substr(0, c);
        CWords words(line);
        std::string_view f[5];
        size_t n = 0;
        // `n < 5` is tested before Next, so a sixth word stays unread for the check below to find.
        for (std::string_view w; n < 5 && words.Next(w);) f[n++] = w;
        std::string_view extra;
        if (n == 0) continue;
        auto fail = [&](const std::string& what) { return CTraceReadResult{std::nullopt, Where(name, lineNo) + what}; };
        if (words.Next(extra)) return fail("more than five words");
        // Labels carry no cycle, so they may stand anywhere and leave `last` alone. A name given
        // twice keeps its later address.
        if (f[0] == "label") {
            uint64_t address = 0;
            if (n != 3 || !ParseUnsigned(f[2], 16, address) || address > 0xFFFFFFFFULL)
                return fail("expected \"label NAME ADDRESS\" with a hexadecimal address");
            trace.labels[std::string(f[1])] = static_cast<uint32_t>(address);
            continue;
        }
        uint64_t cycle = 0, pc = 0;
        if (!ParseUnsigned(f[0], 10, cycle))
            return fail("expected a decimal cycle, found \"" + std::string(f[0]) + "\"");
        // Equal cycles are allowed, and such lines keep their order in the file.
        if (cycle < last) return fail("a cycle before the one of the line above");
        last = cycle;
        if (n < 2 || !ParseUnsigned(f[1], 16, pc) || pc > 0xFFFFFFFFULL)
            return fail("expected a hexadecimal address after the cycle");
        // Goes in before the line's register access, so a replay moves the program counter first
        // and the access is reported with it already in place.
        trace.events.push_back({cycle, CTraceEvent::EKind::ProgramCounter, static_cast<uint32_t>(pc), 0});
        if (n == 2) continue;
        uint64_t reg = 0, value = 0;
        const bool read = f[2] == "R" || f[2] == "r";
        const bool write = f[2] == "W" || f[2] == "w";
        if ((!read && !write) || n < 4 || !ParseUnsigned(f[3], 16, reg) || reg > 0xFFFFFFFFULL)
            return fail("expected R or W and a hexadecimal register address after the program counter");
        if (read && n > 4) return fail("a read carries no value");
        if (write && (n < 5 || !ParseUnsigned(f[4], 16, value))) return fail("expected the hexadecimal value written");
        trace.events.push_back(
            {cycle, read ? CTraceEvent::EKind::Read : CTraceEvent::EKind::Write, static_cast<uint32_t>(reg), value});
        trace.hasRegisterAccess = true;
    }
    return {std::move(trace), {}};
}

}  // namespace

CTraceReadResult ParseProgramTrace(std::string_view text, const std::string& name, std::optional<uint64_t> cyclePs) {
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    // The first character that is not blank decides the format: a VCD opens with a '$' keyword,
    // while a line trace has a digit, "label" or "//" there. `cyclePs` matters to the VCD only, as
    // the line format already counts in cycles.
    if (first < text.size() && text[first] == '$') return ParseVcdTrace(text, name, cyclePs);
    return ParseLineTrace(text, name);
}

CTraceReadResult ReadProgramTrace(const std::string& path, std::optional<uint64_t> cyclePs) {
    const Result<std::string> text = ReadWholeFile(path);
    if (!text) return {std::nullopt, text.error().message};
    return ParseProgramTrace(*text, path, cyclePs);
}

CSignalTarget::CSignalTarget() = default;

CSignalTarget::CSignalTarget(CProgramTrace trace) : trace_(std::move(trace)) {
    // AdvanceTo walks the events with a single index and needs them in cycle order. The sort must
    // be stable: events of one cycle, such as a program counter move and the write after it, have
    // to keep their order.
    std::stable_sort(trace_.events.begin(), trace_.events.end(),
                     [](const CTraceEvent& a, const CTraceEvent& b) { return a.cycle < b.cycle; });
}

void CSignalTarget::SetListener(ITargetListener* listener) { listener_ = listener; }

CTargetAbilities CSignalTarget::Abilities() const {
    bool moves = false;
    for (const CTraceEvent& e : trace_.events)
        if (e.kind == CTraceEvent::EKind::ProgramCounter && e.address != 0) moves = true;
    return {moves, trace_.hasRegisterAccess, trace_.labels};
}

// Rewinds the replay and forgets all driven and written values. The trace and the listener stay,
// so the same run can be played again.
void CSignalTarget::Reset() {
    cycle_ = 0;
    next_ = 0;
    pc_ = 0;
    pins_.clear();
    memory_.clear();
    fields_.clear();
    packets_.clear();
    pending_.clear();
}

uint64_t CSignalTarget::Cycle() const { return cycle_; }

uint64_t CSignalTarget::NextEventCycle() const {
    uint64_t next = kNever;
    // Never earlier than the present cycle, even for an event whose cycle has already passed.
    if (next_ < trace_.events.size()) next = std::max(trace_.events[next_].cycle, cycle_);
    for (const auto& [at, address] : pending_) next = std::min(next, at);
    return next;
}

// Goes from one eventful cycle to the next, delivering everything due up to and including `cycle`.
// Passing the present cycle is meaningful: after Reset, AdvanceTo(0) delivers the events of cycle
// 0.
void CSignalTarget::AdvanceTo(uint64_t cycle) {
    if (cycle < cycle_) return;
    for (;;) {
        const uint64_t at = NextEventCycle();
        // The kNever test is needed on its own: when `cycle` is kNever too, `at > cycle` is false
        // and the loop would not end.
        if (at == kNever || at > cycle) break;
        // Set before the listener is called, so a packet sent from a callback falls due at `at +
        // 1` and is met in a later round.
        cycle_ = at;
        // Packets taken this cycle first, then what the program did, in trace order.
        for (size_t i = 0; i < pending_.size();) {
            if (pending_[i].first == at) {
                const uint32_t address = pending_[i].second;
                // The address is copied and the entry removed before the call, because a listener
                // that sends a packet grows `pending_` and may move its storage. The index stays
                // put, as the next entry has slid into its place.
                pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
                if (listener_) listener_->OnPacketConsumed(at, address);
            } else {
                ++i;
            }
        }
        while (next_ < trace_.events.size() && trace_.events[next_].cycle <= at) {
            const CTraceEvent& e = trace_.events[next_++];
            switch (e.kind) {
                case CTraceEvent::EKind::ProgramCounter:
                    // Traces may repeat an address, for instance on several lines for one
                    // instruction; the listener hears only of changes.
                    if (e.address != pc_) {
                        pc_ = e.address;
                        if (listener_) listener_->OnProgramCounter(at, pc_);
                    }
                    break;
                case CTraceEvent::EKind::Read:
                    if (listener_) listener_->OnProgramRead(at, e.address);
                    break;
                case CTraceEvent::EKind::Write:
                    // Replaces the whole word, and does so before the call, so a listener that
                    // reads the register sees the new value.
                    memory_[e.address] = e.value;
                    if (listener_) listener_->OnProgramWrite(at, e.address, e.value);
                    break;
            }
        }
    }
    // The clock ends at the cycle asked for even when the last event came earlier or there was
    // none.
    cycle_ = cycle;
}

// A pin that was never written reads low.
bool CSignalTarget::ReadPin(uint32_t pin) const { return pin < pins_.size() && pins_[pin]; }

void CSignalTarget::WritePin(uint32_t pin, bool level) {
    if (pin >= pins_.size()) pins_.resize(pin + 1, false);
    pins_[pin] = level;
}

uint64_t CSignalTarget::ReadData(const CDataRef& at) const {
    // A `field` of 0 or more names a value kept apart from memory, so address and bit offset play
    // no part in it. Whatever was never written reads as 0.
    if (at.field >= 0) {
        const auto it = fields_.find(at.field);
        return it == fields_.end() ? 0 : it->second & Mask(at.width);
    }
    const auto it = memory_.find(at.address);
    const uint64_t word = it == memory_.end() ? 0 : it->second;
    return (word >> at.bitOffset) & Mask(at.width);
}

void CSignalTarget::WriteData(const CDataRef& at, uint64_t value) {
    if (at.field >= 0) {
        fields_[at.field] = value & Mask(at.width);
        return;
    }
    uint64_t& word = memory_[at.address];
    const uint64_t mask = Mask(at.width) << at.bitOffset;
    // Only the addressed bits change: writing 1 with width 1 at offset 2 to 0x81 gives 0x85. Bits
    // of `value` beyond the width are masked off and cannot spill into the neighbours.
    word = (word & ~mask) | ((value << at.bitOffset) & mask);
}

uint32_t CSignalTarget::ProgramCounter() const { return pc_; }

void CSignalTarget::SendPacket(uint32_t address, std::string_view text, bool append) {
    std::vector<std::string>& list = packets_[address];
    // Appending extends the latest packet of this address after a newline; with no packet there
    // yet it starts one.
    if (append && !list.empty())
        list.back() += "\n" + std::string(text);
    else
        list.emplace_back(text);
    // Each call, appending or not, is reported consumed once, one cycle after sending.
    pending_.emplace_back(cycle_ + 1, address);
}

}  // namespace pulsebook::sim
