#pragma once
// Labels and signal names: the rules every sheet applies to the names a user
// types.
//
// Labels become KDX process labels: ValidateLabel checks one and tells the
// user what is wrong; IsLabelUsedElsewhere keeps labels unique across the
// label-bearing pages by asking each page through the page contract.
// Signal names are checked against the module's name lists (whole items),
// typed addresses and registers are brought into the device's ranges, and
// whole port, latch and direction registers are rewritten into the field
// form the simulator assigns to.
//
// Host questions go to module.stimCtrl; without one, no word is reserved and
// no address has an SFR name. Functions taking `std::string&` rewrite it.
#include <optional>
#include <string>
#include <string_view>

#include "core/finding.h"
#include "core/name_list.h"
#include "core/page.h"

namespace pulsebook {

struct CPageTable;
struct CSignalCatalog;
struct CPageServices;

// ---- labels -------------------------------------------------------------

// Checks a typed label. A label whose first character is not a letter, digit
// or "_" gets a warning first; the label is then cut at its first such
// character. The cut label must not be a KDX reserved word, must start with
// a letter, must not end with "_" and must not hold "__"; the first rule it
// breaks shows its error. True: `label` becomes the cut label. False: an
// error was shown and `label` is unchanged. At most two boxes are shown.
bool ValidateLabel(const CSignalCatalog& catalog, const CPageServices& services, std::string& label);
// The same rule without its boxes, for the check and the status line: the
// cut label (empty when the label is refused), and why when the written
// label is not the typed one. No reason for an empty label.
CCellVerdict LabelRule(const CSignalCatalog& catalog, std::string_view typed);

// True when a row of another label-bearing page holds `label`: the Clock,
// Register injection and Register trace pages are asked in that order, each
// for all its rows, except the calling page (which checks its own rows
// itself, sparing the row being edited). The Advanced page passes its own id
// and so asks all three.
bool IsLabelUsedElsewhere(const CPageTable& module, const std::string& label, PageId caller);

// The box a page shows before it empties a label cell whose label is taken:
// "This label is already being used." and where, when `holder` tells it
// ("... It is the label of row 3 of Clock Stimulus.").
void ShowLabelInUse(const CPageServices& module);
void ShowLabelInUse(const CPageServices& module, const CPageTable& pages, const std::string& label, PageId caller,
                    int row);

// ---- name lists ---------------------------------------------------------

// True when `name` is a whole item of the list ("|" + name + "|" is in it).
bool IsSignalOfKind(std::string_view name, const CSignalList& list);
bool IsSignalOfKind(std::string_view name, const CCombinedList& list);
// The same for the module's signal list of a signal-kind code.
bool IsSignalOfKind(const CSignalCatalog& module, std::string_view name, unsigned kind);

bool IsCodeSymbol(const CSignalCatalog& module, std::string_view name);
bool IsDataSymbol(const CSignalCatalog& module, std::string_view name);
// The looser data-symbol test of the register sheets: also true for a data
// symbol that only ends with `name` ("nt" matches "count").
bool MatchesDataSymbol(const CSignalCatalog& module, std::string_view name);

// ---- addresses and registers --------------------------------------------

// Brings a typed "PC" value into canonical form: a code symbol stays as
// typed; anything else is read as a hex address (blanks trimmed, digits up
// to the first non-hex character). Below or above the device's program range
// it becomes the range's end; within it the trimmed text stays. The result is
// written with the range's digit count, right-aligned, each hex digit in its
// place in upper case and any other character as "0" ("1g" gives 0010). An
// empty (or blank) text stays empty unless the range starts above 0.
void NormalizeProgramAddress(const CSignalCatalog& module, std::string& address);
// The same rule, with why when the written address is another than the typed
// text names: neither a symbol nor hex digits, outside the program memory,
// more digits than an address has.
CCellVerdict ProgramAddressRule(const CSignalCatalog& module, std::string_view typed);

// Brings a typed register entry of a register sheet into canonical form: an
// item of the sheet's combined list stays; anything else is read as a hex
// data address kept within the device's data range. The SFR at that address
// gives its name when it is one of `registers`, else the sheet's default
// register (the first of `registers`); with no SFR there the address is
// written with the data range's digit count in upper-case hex.
void NormalizeRegisterEntry(const CSignalCatalog& module, std::string& entry, const CCombinedList& combined,
                            const CSignalList& registers);

// The host's name of the SFR at a hex address text (read as it stands, not
// trimmed, not clamped). False when the host names none.
bool SfrNameOfAddress(const CSignalCatalog& module, std::string_view address, std::string& name);

// Rewrites a whole port, latch or direction register into its field
// (PORTB -> PORTB.RB, TRISA -> TRISA.TRISA, LATC -> LATC.LATC, GPIO ->
// GPIO.GP, TRIS -> TRIS.TRISIO, TRISIO -> TRISIO.TRISIO; case-sensitive) and
// its hex value into the 16 binary digits of its low 16 bits. True when it
// rewrote; any other name leaves both untouched.
bool RewritePortRegister(std::string& name, std::string& value);
// True when the testbench writes the whole port register `name` as its field:
// the name is a port, latch or direction register's, and the host knows the
// field, or knows neither it nor the register. A device that lists the
// register alone (a "GPIO" in its registers and no "GPIO.GP" in its fields)
// has its values written into the register itself.
bool WritesPortField(const CSignalCatalog& module, std::string_view name);
// The field and the literal the testbench writes for `value` of the whole
// port register `name` where it writes the field ({"PORTC.RC",
// "B\"00000101\""}); nothing where it writes no field.
struct CPortFieldValue {
    std::string field;
    std::string literal;
};
std::optional<CPortFieldValue> PortFieldValue(const CSignalCatalog& module, std::string_view name,
                                              std::string_view value);
// The second half of that rewrite, for generators that rewrite a column's
// name once (PortRegisterField, host/port_register.h) and each of its values:
// the 16 binary digits of a value.
void AppendPortRegisterBits(std::string& out, std::string_view value);

// A whole port, latch or direction register whose field, as the host knows
// both, has fewer bits than the register: the register's values written
// through the field lose their upper bits.
struct CNarrowPortField {
    std::string field;
    unsigned fieldWidth = 0;
    unsigned registerWidth = 0;
};
// Nothing for any other name, or when the host does not know the register,
// the field or the field's width.
std::optional<CNarrowPortField> NarrowPortField(const CSignalCatalog& module, std::string_view name);

// The column kinds a signal picker adds.
inline constexpr int kPickedRegister = 0;
inline constexpr int kPickedBitField = 1;
inline constexpr int kPickedPin = 2;

// "Integer", "Bit Field" or "Bit Field (n)" for a field of n bits, or "Pin".
std::string KindLabel(int kind, int bitCount);

}  // namespace pulsebook
