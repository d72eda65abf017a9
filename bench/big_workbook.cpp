// The big workbook: one pass over the rows with a small linear congruential
// generator of our own (not a library distribution, whose results differ
// between standard libraries), so the file is the same on every machine.
#include "bench/big_workbook.h"

#include <cstdint>
#include <numeric>

namespace pulsebook {

namespace {

enum class Kind { Pin, Hex, Bits3, Bit };

struct CColumn {
    const char* name;
    Kind kind;
};

constexpr CColumn kColumns[] = {
    {"RB0", Kind::Pin},    {"RB1", Kind::Pin},          {"RB2", Kind::Pin},      {"RB3", Kind::Pin},
    {"RB4", Kind::Pin},    {"RB5", Kind::Pin},          {"RC0", Kind::Pin},      {"RC1", Kind::Pin},
    {"ADRESH", Kind::Hex}, {"TMR1L", Kind::Hex},        {"CCPR1L", Kind::Hex},   {"PORTC", Kind::Hex},
    {"TRISB", Kind::Hex},  {"ADCON0.CHS", Kind::Bits3}, {"STATUS.C", Kind::Bit}, {"INTCON.GIE", Kind::Bit},
};

class CRandom {
public:
    explicit CRandom(uint64_t seed) : state_(seed) {}
    // Knuth's MMIX constants; the high bits are the well-mixed ones.
    uint32_t Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state_ >> 33);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint64_t state_;
};

constexpr const char* kHexDigits = "0123456789ABCDEF";

void AppendValue(std::string& out, Kind kind, CRandom& random) {
    const uint32_t roll = random.Below(100);
    // One cell in ten changes nothing, one in twenty is left empty.
    if (roll < 10) {
        out += 'X';
        return;
    }
    if (roll < 15) return;
    switch (kind) {
        case Kind::Pin:
        case Kind::Bit: out += static_cast<char>('0' + random.Below(2)); return;
        case Kind::Hex: {
            const uint32_t v = random.Below(256);
            out += kHexDigits[v >> 4];
            out += kHexDigits[v & 15];
            return;
        }
        case Kind::Bits3: {
            const uint32_t v = random.Below(8);
            for (int b = 2; b >= 0; --b) out += static_cast<char>('0' + ((v >> b) & 1));
            return;
        }
    }
}

void Line(std::string& out, std::string_view text) {
    out += text;
    out += "\r\n";
}

}  // namespace

const std::vector<std::string>& BigWorkbookSignals() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const CColumn& c : kColumns) v.push_back(c.name);
        return v;
    }();
    return names;
}

std::string BigPinRegWorkbook(int rows) {
    const size_t count = rows > 0 ? static_cast<size_t>(rows) : 0;
    CRandom random(20260101);
    // Pairs of equal times, shuffled (Fisher-Yates).
    std::vector<uint32_t> times(count);
    std::iota(times.begin(), times.end(), 0u);
    for (uint32_t& t : times) t = t / 2 * 10;
    for (size_t i = count; i > 1; --i) std::swap(times[i - 1], times[random.Below(static_cast<uint32_t>(i))]);

    std::string out;
    out.reserve(200 + count * 72);
    Line(out, "## KDX Builder Setup File: Do not edit!!");
    Line(out, "");
    Line(out, "## VERSION: 1.0.0.1");
    Line(out, "## FORMAT:  v2.00.01");
    Line(out, std::string("## DEVICE:  ") + std::string(kBigWorkbookDevice));
    Line(out, "");
    Line(out, "## PINREGACTIONS");
    Line(out, "cyc");
    Line(out, "5");  // repeat, 5 cycles after the last row
    Line(out, "3");  // restarting at the fourth time of the list
    for (const CColumn& c : kColumns) Line(out, c.name);
    Line(out, "--");
    for (size_t r = 0; r < count; ++r) {
        Line(out, std::to_string(times[r]));
        for (const CColumn& c : kColumns) {
            AppendValue(out, c.kind, random);
            out += "\r\n";
        }
        Line(out, "--");
    }
    Line(out, "&");
    // The other pages' sections as a save writes them when they are empty.
    for (const char* line : {"## ADVPINREGACTIONS",
                             "--",
                             "&",
                             "--",
                             "COND1",
                             "Any",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "--",
                             "&",
                             "## CLOCK",
                             "&",
                             "## STIMULUSFILE",
                             "&",
                             "## RESPONSEFILE",
                             "&",
                             "## ASYNCH",
                             "&"})
        Line(out, line);
    Line(out, "## ADVANCEDKDX");
    Line(out, "");
    Line(out, "0");
    Line(out, "&");
    return out;
}

}  // namespace pulsebook
