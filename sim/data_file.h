#pragma once
// The data files of register injection and trace, and the run's random
// draws: pure functions, so each format is tested on its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pulsebook::sim {

enum class EDataMode : uint8_t { Hex, Dec, Formatted, Binary };

// The mode of a mode word (hex_mode, dec_mode, formatted_mode, binary_mode).
std::optional<EDataMode> DataModeOf(std::string_view word);

struct CDataValues {
    std::vector<uint64_t> values;
    std::string error;  // "NAME:LINE: message"; empty when every value was read
};
// Every value of a data file's bytes for a register of `width` bits.
CDataValues ParseDataFile(std::string_view bytes, EDataMode mode, unsigned width, const std::string& name);

// One trace row for `value` of `width` bits seen at `cycle`.
std::string TraceRow(uint64_t value, unsigned width, EDataMode mode, uint64_t cycle);

// The two-seed generator of random_time. Seeds are brought into their ranges
// first; Next advances both and returns a number of 1 … 2147483562.
class CSeedPair {
public:
    CSeedPair(int64_t seed1, int64_t seed2);
    uint32_t Next();
    int64_t Seed1() const { return s1_; }
    int64_t Seed2() const { return s2_; }

private:
    int64_t s1_, s2_;
};
// A whole number of lower … upper (both included, lower <= upper) from a draw.
int64_t DrawBetween(uint32_t draw, int64_t lower, int64_t upper);

}  // namespace pulsebook::sim
