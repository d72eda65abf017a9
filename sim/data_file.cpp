// Data files: the three text forms are words separated by blanks and line
// ends with "//" comments, read one word at a time; the raw form is runs of
// little-endian bytes. Trace rows are written in the form the same mode
// reads back.
#include "sim/data_file.h"

#include <charconv>

namespace pulsebook::sim {

namespace {

uint64_t Mask(unsigned width) { return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1; }

std::string Where(const std::string& name, size_t line) { return name + ":" + std::to_string(line) + ": "; }

// A KDX literal of the formatted mode: 16#..#, B"..", '0'/'1', or decimal.
bool ParseLiteral(std::string_view w, uint64_t& v) {
    auto number = [&](std::string_view digits, int base) {
        if (digits.empty()) return false;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
        return ec == std::errc() && end == digits.data() + digits.size();
    };
    if (w.size() >= 4 && w.substr(0, 3) == "16#" && w.back() == '#') return number(w.substr(3, w.size() - 4), 16);
    if (w.size() >= 3 && (w[0] == 'B' || w[0] == 'b') && w[1] == '"' && w.back() == '"') {
        const std::string_view bits = w.substr(2, w.size() - 3);
        if (bits.empty() || bits.size() > 64) return false;
        v = 0;
        for (char c : bits) {
            if (c != '0' && c != '1') return false;
            v = v << 1 | static_cast<uint64_t>(c - '0');
        }
        return true;
    }
    if (w == "'0'" || w == "'1'") {
        v = static_cast<uint64_t>(w[1] - '0');
        return true;
    }
    return number(w, 10);
}

const char* ModeDescription(EDataMode mode) {
    switch (mode) {
        case EDataMode::Hex: return "a hexadecimal value";
        case EDataMode::Dec: return "a decimal value";
        case EDataMode::Formatted: return "a KDX literal (16#3F#, B\"0101\", '1' or a decimal number)";
        case EDataMode::Binary: break;
    }
    return "a value";
}

}  // namespace

std::optional<EDataMode> DataModeOf(std::string_view word) {
    if (word == "hex_mode") return EDataMode::Hex;
    if (word == "dec_mode") return EDataMode::Dec;
    if (word == "formatted_mode") return EDataMode::Formatted;
    if (word == "binary_mode") return EDataMode::Binary;
    return std::nullopt;
}

CDataValues ParseDataFile(std::string_view bytes, EDataMode mode, unsigned width, const std::string& name) {
    CDataValues out;
    if (mode == EDataMode::Binary) {
        const size_t step = (width + 7) / 8;
        if (bytes.size() % step != 0) {
            out.error = name + ": " + std::to_string(bytes.size()) + " bytes are not a whole number of " +
                        std::to_string(step) + "-byte values";
            return out;
        }
        out.values.reserve(bytes.size() / step);
        for (size_t i = 0; i < bytes.size(); i += step) {
            uint64_t v = 0;
            for (size_t b = 0; b < step; ++b)
                v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i + b])) << (8 * b);
            if (v & ~Mask(width)) {
                out.error = name + ": the value at byte " + std::to_string(i) + " does not fit " +
                            std::to_string(width) + " bits";
                return out;
            }
            out.values.push_back(v);
        }
        return out;
    }
    size_t line = 1;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const char c = bytes[pos];
        if (c == '\n') {
            ++line;
            ++pos;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++pos;
            continue;
        }
        if (c == '/' && pos + 1 < bytes.size() && bytes[pos + 1] == '/') {
            while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
            continue;
        }
        const size_t start = pos;
        while (pos < bytes.size() && bytes[pos] != ' ' && bytes[pos] != '\t' && bytes[pos] != '\r' &&
               bytes[pos] != '\n' && !(bytes[pos] == '/' && pos + 1 < bytes.size() && bytes[pos + 1] == '/'))
            ++pos;
        const std::string_view word = bytes.substr(start, pos - start);
        uint64_t v = 0;
        bool ok = false;
        if (mode == EDataMode::Formatted) {
            ok = ParseLiteral(word, v);
        } else {
            const int base = mode == EDataMode::Hex ? 16 : 10;
            const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v, base);
            ok = ec == std::errc() && end == word.data() + word.size() && word[0] != '-' && word[0] != '+';
        }
        std::string shown(word.substr(0, 40));
        if (!ok) {
            out.error = Where(name, line) + "expected " + ModeDescription(mode) + ", found \"" + shown + "\"";
            return out;
        }
        if (v & ~Mask(width)) {
            out.error = Where(name, line) + shown + " does not fit " + std::to_string(width) + " bits";
            return out;
        }
        out.values.push_back(v);
    }
    return out;
}

std::string TraceRow(uint64_t value, unsigned width, EDataMode mode, uint64_t cycle) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string row;
    switch (mode) {
        case EDataMode::Hex: {
            const unsigned digits = width == 0 ? 1 : (width + 3) / 4;
            for (unsigned d = digits; d-- > 0;) row += kHex[(value >> (4 * d)) & 15];
            break;
        }
        case EDataMode::Dec: row = std::to_string(value); break;
        case EDataMode::Formatted: {
            if (width == 1) {
                row = value ? "'1'" : "'0'";
            } else {
                row = "16#";
                const unsigned digits = (width + 3) / 4;
                for (unsigned d = digits; d-- > 0;) row += kHex[(value >> (4 * d)) & 15];
                row += '#';
            }
            row += "  // " + std::to_string(cycle) + " ic";
            break;
        }
        case EDataMode::Binary: {
            const unsigned bytes = width == 0 ? 1 : (width + 7) / 8;
            for (unsigned b = 0; b < bytes; ++b) row += static_cast<char>((value >> (8 * b)) & 0xFF);
            return row;
        }
    }
    row += "\r\n";
    return row;
}

namespace {
constexpr int64_t kM1 = 2147483563, kM2 = 2147483399;
int64_t IntoRange(int64_t s, int64_t m) {
    if (s >= 1 && s < m) return s;
    const int64_t r = s % (m - 1);
    return (r < 0 ? -r : r) + 1;
}
}  // namespace

CSeedPair::CSeedPair(int64_t seed1, int64_t seed2) : s1_(IntoRange(seed1, kM1)), s2_(IntoRange(seed2, kM2)) {}

uint32_t CSeedPair::Next() {
    int64_t k = s1_ / 53668;
    s1_ = 40014 * (s1_ - k * 53668) - k * 12211;
    if (s1_ < 0) s1_ += kM1;
    k = s2_ / 52774;
    s2_ = 40692 * (s2_ - k * 52774) - k * 3791;
    if (s2_ < 0) s2_ += kM2;
    int64_t z = s1_ - s2_;
    if (z < 1) z += kM1 - 1;
    return static_cast<uint32_t>(z);
}

__extension__ typedef unsigned __int128 UInt128;

int64_t DrawBetween(uint32_t draw, int64_t lower, int64_t upper) {
    const UInt128 span = static_cast<UInt128>(static_cast<uint64_t>(upper) - static_cast<uint64_t>(lower)) + 1;
    const UInt128 offset = static_cast<UInt128>(draw - 1) * span / 2147483562u;
    return static_cast<int64_t>(static_cast<uint64_t>(lower) + static_cast<uint64_t>(offset));
}

}  // namespace pulsebook::sim
