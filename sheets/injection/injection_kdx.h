#pragma once
// The generator of the Register Injection page: one KDX process per row whose
// data file is set. "Demand" and "PC = " rows become one injection call
// (accessin, triggerin, triggerin_gpr); "Message" rows become a process that
// reads the row's packet file line by line inside the simulator and hands
// each line to the register as a packet.
//
// Pure: the page builds the snapshot (views into its cells, plus what it
// resolved about each row's register and PC value) and hands over the source
// of the two random seeds each message-based process declares.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/text_io.h"
#include "sheets/register/register_kdx.h"

namespace pulsebook {

// Whole numbers from 0 to 32767, one per call.
class IRandomSource {
public:
    virtual ~IRandomSource() = default;
    virtual int Next() = 0;
};

// The classic portable pseudo-random sequence of C's rand(): a linear
// congruential generator giving 15-bit values.
class CPseudoRandom : public IRandomSource {
public:
    static constexpr int kMax = 32767;
    explicit CPseudoRandom(uint32_t seed) : state_(seed) {}
    int Next() override;

private:
    uint32_t state_;
};

// One row as the sheet shows it (placeholders included) and what the page
// found out about it. Facts are only needed for rows whose file is set.
struct CInjectionRow {
    std::string_view label, reg, trigger, pcValue, width, file, wrap, format, comment;
    CRegisterFacts facts;
};

struct CInjectionSnapshot {
    std::vector<CInjectionRow> rows;  // the used rows, in order
};

// Writes the processes of every row at `level`; rows whose file still shows
// "Browse for Filename" are left out.
void GenerateInjectionKDX(const CInjectionSnapshot& snapshot, IRandomSource& seeds, CTextWriter& out, int level);

}  // namespace pulsebook
