#pragma once
// Time and value notation shared by every sheet that schedules something or
// gives a signal a value: the unit lists and the KDX unit words, checking and
// normalising typed times (plain decimal counts and the h:m:s colon form),
// the notation of a signal's values and the KDX literal of a value.
//
// Everything here is text to text. Functions taking `std::string&` rewrite
// it in place; none of them shows a message: the calling sheet decides what
// to do with a false result (fallback value, writing the text back).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Trimming, which every reader of this notation does first, is one of the
// shared text operations.
#include "core/kdx_text.h"
// The rules below say what they did and why in a cell verdict.
#include "core/finding.h"

namespace pulsebook {

struct CSignalCatalog;

// ---- time units ---------------------------------------------------------

// Drop-down list strings of the unit cells (items "value\tdescription").
inline constexpr const char* kUnitListWithHms =
    "cyc\tInstruction Cycles|h:m:s\tHours:Minutes:Seconds|ms\tmilliseconds|us\tmicroseconds|ns\tnanoseconds";
inline constexpr const char* kUnitListWithoutHms =
    "cyc\tinstruction cycle|ns\tnanosecond|us\tmicrosecond|ms\tmillisecond|sec\tsecond|";

// KDX unit words by the position of a unit in kUnitListWithoutHms.
inline constexpr std::array<const char*, 5> kUnitListWords = {"ic", "ns", "us", "ms", "sec"};
// KDX unit words by the unit index that older Advanced sections store.
inline constexpr std::array<const char*, 9> kLegacyUnitWords = {"ic", "fs", "ps", "ns", "us", "ms", "sec", "min", "hr"};

// The word of kUnitListWords at `position`; empty outside the table.
std::string_view UnitWordAt(int position);
// The unit text that an older Advanced section's unit index stands for:
// the word of kLegacyUnitWords with "ic" given back as "cyc"; empty outside the table.
std::string UnitOfLegacyIndex(int index);

// True for the unit h:m:s, in any letter case.
bool IsHmsUnit(std::string_view unit);
// The KDX word of a unit value: lower-cased with every "cyc" turned into
// "ic"; "sec" for h:m:s, whose counts must be converted with HmsToSeconds.
std::string KdxUnitWord(std::string_view unit);

// ---- numbers and times --------------------------------------------------

// How generators read a count: leading blanks skipped, then the decimal
// digits up to the first non-digit; no digits gives 0. A count beyond the
// 32-bit range gives the largest count rather than a wrapped one.
uint32_t ParseCount(std::string_view text);

// Rewrites a colon time (seconds; minutes:seconds; hours:minutes:seconds;
// runs of ":" count as one, a fourth field is ignored) into its total seconds
// in decimal. False, text unchanged, when a field is negative, minutes or
// seconds are 60 or more, or the total does not fit 32 bits.
bool HmsToSeconds(std::string& time);
// Rewrites decimal seconds into the colon form: "h:mm:ss", "m:ss" or "s".
void SecondsToHms(std::string& seconds);
// Rewrites a colon time into its canonical colon form (90 -> 1:30). False,
// text unchanged, for an empty or invalid time.
bool NormalizeHms(std::string& time);
// Rewrites a number into a canonical non-negative decimal (leading blanks and
// a sign allowed, digits up to the first non-digit, clamped to the signed
// 32-bit range, negative -> 0). True when the text already was that.
bool NormalizeDecimal(std::string& number);
// True when NormalizeDecimal would leave the text as it is.
bool IsPlainDecimal(std::string_view number);
// Normalises a time cell or field under its current unit: NormalizeHms for
// h:m:s, with `fallback` when that fails; NormalizeDecimal for every other unit.
void NormalizeTimeField(std::string& time, std::string_view unit, std::string_view fallback);

// The count of a time under `unit` in the units of KdxUnitWord(unit): the
// total seconds of an h:m:s time, otherwise ParseCount. False for an invalid
// colon time.
bool KdxTimeCount(std::string_view time, std::string_view unit, uint32_t& count);
// "wait for <count> <unitWord>;"
std::string WaitForStatement(std::string_view count, std::string_view unitWord);
std::string WaitForStatement(uint32_t count, std::string_view unitWord);
// The wait statement of a time cell under `unit` ("1:30" in h:m:s gives
// "wait for 90 sec;"); nothing for an invalid colon time.
std::optional<std::string> WaitForTime(std::string_view time, std::string_view unit);

// The time rule of a time cell under `unit`, as NormalizeTimeField applies
// it (an empty result becomes `fallback`), with why the written time means
// something else than the typed one: a count that is no plain decimal
// ("ten", "-5", "5ms"), one past the largest, an h:m:s time that is none.
// asStored: the count a generator reads from the text: its leading digits
// (KdxTimeCount), or, for a generator that reads `asDecimal`, the count
// NormalizeDecimal makes of it (a count past the largest is then read as the
// largest, as the cell writes it, and tells nothing).
CCellVerdict TimeRule(std::string_view typed, std::string_view unit, std::string_view fallback, bool asDecimal = false);

// ---- signals and values -------------------------------------------------

inline constexpr unsigned kSignalPin = 7;          // a host pin: one bit
inline constexpr unsigned kSignalBit = 100;        // a one-bit SFR field
inline constexpr unsigned kSignalBitString = 101;  // an SFR field of `width` bits
// Any other kind is a register value written in hexadecimal.

struct CSignalType {
    unsigned kind = 0;
    unsigned width = 0;
};

// What the host says about a signal: a pin name (no "." in it) gives kind 7,
// width 1; otherwise the host's field type and width. Nothing when the host
// knows neither, fails, or there is no stimulus controller.
std::optional<CSignalType> LookupSignal(const CSignalCatalog& module, std::string_view name);

struct CNotation {
    std::string label;  // "(dec)", "(bin)" or "(hex)"
    std::string tip;    // the column tool-tip item, "decimal|", "binary|" or "hex|"
};

// The notation of a value column: decimal for an empty name (a time column),
// binary for pins and bit fields, hexadecimal for anything else the host
// knows. Nothing for a signal the host does not know.
std::optional<CNotation> ColumnNotation(const CSignalCatalog& module, std::string_view name);

// Rewrites a typed value into the canonical text for the signal: "X" for a
// lone x, one binary digit for a pin or one-bit field, `width` binary digits
// for a bit string, right-aligned upper-case hex digits for a register (2
// for an 8-bit register on an 8-bit device, 4 for a 16-bit one on a 16-bit
// device, else 1). True only when the value already was canonical. A signal
// the host does not know leaves the value exactly as typed (false).
bool NormalizeSignalValue(const CSignalCatalog& module, std::string_view name, std::string& value);
// The value rule of NormalizeSignalValue, with why the written value means
// something else than the typed one: not a binary value (or more than one
// digit for a bit), not a hex value, more hex digits than the register's
// cell keeps. asStored: the literal the testbench writes for the text as it
// stands. A signal the host does not know keeps the value and tells nothing.
CCellVerdict SignalValueRule(const CSignalCatalog& module, std::string_view name, std::string_view typed);
// The same two once the host has answered for the signal (`type` as
// LookupSignal gives it, `dataWordWidth` the device's), for a whole column
// of values asked about once.
bool NormalizeValueOfType(const std::optional<CSignalType>& type, unsigned dataWordWidth, std::string& value);
CCellVerdict ValueRuleOfType(const std::optional<CSignalType>& type, unsigned dataWordWidth, std::string_view typed);

// Rewrites a value into exactly `digits` upper-case hex digits, taken from
// its right end (other characters give "0"); empty stays empty, a lone x
// becomes "X".
void NormalizeHexDigits(std::string& value, unsigned digits);
// The digit rule of NormalizeHexDigits alone, for texts where "X" means no
// value (an address): every character but a hex digit gives "0".
void PlaceHexDigits(std::string& value, unsigned digits);

// The KDX literal of a value: '0' / '1' for one bit, B"bits" of `width` bits
// for a bit string, 16#value# for a register. The caller skips "X" and empty
// values.
std::string ValueLiteral(unsigned kind, unsigned width, std::string_view value);
// The same literal, appended to `out`.
void AppendValueLiteral(std::string& out, unsigned kind, unsigned width, std::string_view value);
// The Advanced sheet's form: trims the value, rewrites a whole port, latch or
// direction register name and value into its field form where the testbench
// writes the field (WritesPortField, RewritePortRegister),
// then gives the literal for the signal as the host knows it. A signal the
// host does not know gives the value itself (a program symbol stays bare);
// an empty register value counts as "0"; a register that shares its name
// with a code symbol gives an empty literal.
std::string ValueLiteral(const CSignalCatalog& module, std::string& name, std::string& value);
// The same once the host has answered for the rewritten name (`type` as
// LookupSignal gives it, `nameIsCodeSymbol` as IsCodeSymbol), for generators
// that ask once per signal rather than once per value. `value` is trimmed and
// rewritten already; an empty register value becomes "0".
std::string ValueLiteral(const std::optional<CSignalType>& type, bool nameIsCodeSymbol, std::string& value);

}  // namespace pulsebook
