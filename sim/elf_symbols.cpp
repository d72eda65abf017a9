#include "sim/elf_symbols.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "kdx/device_facts.h"

namespace pulsebook::sim {
namespace {

constexpr uint32_t kDataBase = 0x800000;
constexpr uint32_t kEepromBase = 0x810000;
constexpr uint32_t kSymTab = 2;  // SHT_SYMTAB
constexpr uint8_t kFunc = 2, kObject = 1, kNoType = 0;

class CReader {
public:
    explicit CReader(const std::vector<uint8_t>& b) : b_(b) {}
    bool Has(uint64_t at, uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
    uint32_t U32(uint64_t at) const {
        return uint32_t{b_[at]} | uint32_t{b_[at + 1]} << 8 | uint32_t{b_[at + 2]} << 16 | uint32_t{b_[at + 3]} << 24;
    }
    uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(b_[at] | b_[at + 1] << 8); }
    uint8_t U8(uint64_t at) const { return b_[at]; }

private:
    const std::vector<uint8_t>& b_;
};

}  // namespace

CElfSymbolsResult ParseElfSymbols(const std::vector<uint8_t>& b, const std::string& name) {
    CElfSymbolsResult r;
    auto fail = [&](const std::string& what) {
        r.error = name + ": " + what;
        r.symbols = {};
        return r;
    };
    CReader in(b);
    if (!in.Has(0, 52) || std::memcmp(b.data(),
                                      "\x7F"
                                      "ELF",
                                      4) != 0)
        return fail("not an ELF file");
    if (b[4] != 1 || b[5] != 1) return fail("not a 32-bit little-endian ELF file");
    const uint32_t shoff = in.U32(32);
    const uint16_t shentsize = in.U16(46), shnum = in.U16(48);
    if (shentsize < 40 || !in.Has(shoff, uint64_t{shentsize} * shnum)) return fail("section table out of the file");
    std::set<std::string> seen;
    for (uint16_t s = 0; s < shnum; ++s) {
        const uint64_t sh = shoff + uint64_t{s} * shentsize;
        if (in.U32(sh + 4) != kSymTab) continue;
        const uint32_t off = in.U32(sh + 16), size = in.U32(sh + 20), link = in.U32(sh + 24);
        const uint32_t entsize = in.U32(sh + 36);
        if (entsize < 16 || !in.Has(off, size) || link >= shnum) return fail("symbol table out of the file");
        const uint64_t strSh = shoff + uint64_t{link} * shentsize;
        const uint32_t strOff = in.U32(strSh + 16), strSize = in.U32(strSh + 20);
        if (!in.Has(strOff, strSize)) return fail("string table out of the file");
        for (uint64_t e = off; e + entsize <= uint64_t{off} + size; e += entsize) {
            const uint32_t nameAt = in.U32(e), value = in.U32(e + 4), bytes = in.U32(e + 8);
            const uint8_t type = in.U8(e + 12) & 0xF;
            const uint16_t section = in.U16(e + 14);
            if (nameAt == 0 || nameAt >= strSize || section == 0) continue;  // unnamed or undefined
            if (type != kFunc && type != kObject && type != kNoType) continue;
            const char* text = reinterpret_cast<const char*>(b.data() + strOff + nameAt);
            const std::string symbol(text, strnlen(text, strSize - nameAt));
            if (symbol.empty() || symbol[0] == '.' || section >= 0xFF00) continue;  // absolute values are no places
            if (!seen.insert(symbol).second) continue;
            if (value >= kEepromBase) continue;
            if (value >= kDataBase)
                r.symbols.data.push_back({symbol, value - kDataBase, bytes});
            else if (type != kObject)
                r.symbols.code.push_back({symbol, value, bytes});
        }
    }
    auto byAddress = [](const CFirmwareSymbol& a, const CFirmwareSymbol& b) {
        return a.address != b.address ? a.address < b.address : a.name < b.name;
    };
    std::sort(r.symbols.code.begin(), r.symbols.code.end(), byAddress);
    std::sort(r.symbols.data.begin(), r.symbols.data.end(), byAddress);
    return r;
}

CElfSymbolsResult ReadElfSymbols(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        CElfSymbolsResult r;
        r.error = path + ": cannot open the file";
        return r;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    return ParseElfSymbols(bytes, path);
}

void SetFirmwareSymbols(kdx::CDeviceFacts& facts, const CFirmwareSymbols& symbols) {
    facts.codeSymbols.clear();
    facts.dataSymbols.clear();
    for (const CFirmwareSymbol& s : symbols.code) facts.codeSymbols.push_back({s.name, s.address});
    for (const CFirmwareSymbol& s : symbols.data) facts.dataSymbols.push_back({s.name, s.address});
}

}  // namespace pulsebook::sim
