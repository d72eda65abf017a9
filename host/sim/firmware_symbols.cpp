/*
 * Turns a firmware's ELF symbols into the host's symbol table: LoadFirmwareSymbols reads the file
 * and hands the result to SetFirmwareSymbols, which installs the entries HostSymbolsOf builds,
 * code labels before variables.
 */
#include "host/sim/firmware_symbols.h"

namespace pulsebook {

namespace {
constexpr int kCodeLabelKind = 6;
constexpr int kVariableKind = 1;
}  // namespace

std::vector<CSymbolEntry> HostSymbolsOf(const sim::CFirmwareSymbols& symbols) {
    std::vector<CSymbolEntry> entries;
    entries.reserve(symbols.code.size() + symbols.data.size());
    for (const sim::CFirmwareSymbol& s : symbols.code) entries.push_back({s.name, kCodeLabelKind, 0});
    for (const sim::CFirmwareSymbol& s : symbols.data) entries.push_back({s.name, kVariableKind, 0});
    return entries;
}

void SetFirmwareSymbols(CBenchHost& host, const sim::CFirmwareSymbols& symbols) {
    host.SetHasSymbolTable(true);
    host.SetSymbols(HostSymbolsOf(symbols));
    // Raised last, so a listener that reads the table on this event finds the new entries.
    host.RaiseHostEvent(kHostEventSymbolsChanged);
}

std::string LoadFirmwareSymbols(CBenchHost& host, const std::string& elfPath, sim::CFirmwareSymbols* read) {
    sim::CElfSymbolsResult result = sim::ReadElfSymbols(elfPath);
    if (!result.error.empty()) return result.error;
    SetFirmwareSymbols(host, result.symbols);
    // Moved only after the host has its entries, since the move may empty the result.
    if (read) *read = std::move(result.symbols);
    return {};
}

}  // namespace pulsebook
