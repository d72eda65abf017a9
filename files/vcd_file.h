#pragma once
// Value Change Dump files, the waveform format that every waveform viewer
// reads: a header (date, version, comments, timescale), the declarations of
// variables in nested scopes, then the value changes in time order.
//
// CVcdDump holds a dump as plain data; WriteVcd writes one and ReadVcd reads
// what other tools write: scopes nested to any depth, $dumpvars, $dumpall,
// $dumpon and $dumpoff blocks, scalar and vector values with x and z bits,
// real values, bit ranges after a reference, the nine values of VHDL's
// std_logic (as 0, 1, x and z), and keywords this reader does not know,
// skipped up to their $end. Where real tools bend the format and the meaning
// stays clear (a section left open when the next one begins, a time stamp
// repeated) the read goes on and says so in a note naming the line; anything
// else that breaks the format stops the read with an error that names the
// line it is on.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_io.h"

namespace pulsebook {

// One time step: 1, 10 or 100 units of 10^exponent seconds, the exponent one
// of 0 (s), -3 (ms), -6 (us), -9 (ns), -12 (ps) or -15 (fs).
struct CVcdTimescale {
    unsigned magnitude = 1;
    int exponent = -9;

    uint64_t Femtoseconds() const;
    std::string Text() const;  // "10 us"
    bool operator==(const CVcdTimescale&) const = default;
};

struct CVcdVariable {
    std::string type;  // "wire", "reg", "real", ... as declared
    unsigned width = 1;
    size_t code = 0;                  // index into CVcdDump::codes; variables may share one
    std::vector<std::string> scopes;  // the enclosing scopes' names, outermost first
    std::string reference;            // the name, without a bit range
    std::string range;                // "[7:0]" as declared; empty without one
    size_t line = 0;                  // of the declaration; 0 for a dump made in memory
};

struct CVcdChange {
    uint64_t time = 0;
    size_t code = 0;
    // The bits, most significant first, each '0', '1', 'x' or 'z' (a scalar
    // is one bit; a vector as written, possibly shorter than its variable);
    // a real value is 'r' and its number as written.
    std::string value;
    size_t line = 0;
};

struct CVcdDump {
    std::optional<std::string> date;
    std::optional<std::string> version;
    std::vector<std::string> comments;  // the words of each $comment, joined by one blank
    std::optional<CVcdTimescale> timescale;
    std::vector<std::string> codes;  // the identifier codes
    std::vector<CVcdVariable> variables;
    std::vector<CVcdChange> changes;  // their times never decrease
    uint64_t endTime = 0;             // the last time stamp
    std::vector<std::string> notes;   // "line N: ..." for each bend of the format read past
};

class CVcdError : public std::runtime_error {
public:
    // what() is "line N: " and `what`.
    CVcdError(size_t line, const std::string& what);
    size_t Line() const { return line_; }

private:
    size_t line_;
};

// The identifier code a writer gives its n-th code: printable characters
// other than '$' and '#', the shortest first ("!", "\"", ..., "!!", ...).
std::string VcdCode(size_t index);

// A value's bits made `width` long the way a dump extends a short vector: by
// its leftmost bit when that is x or z, otherwise by 0; the leftmost bits of
// a longer one are cut off.
std::string VcdExtend(std::string_view bits, size_t width);

// Writes the dump; the changes at time 0 go into a $dumpvars block, and the
// end time is written as a last time stamp when it comes after every change.
void WriteVcd(const CVcdDump& dump, CTextWriter& out);

// The same as the dump is made, so that a writer keeps no change: the
// header and the declarations of `dump` (its changes are not written) at
// once, then each change in time order, then the end time.
class CVcdWriter {
public:
    CVcdWriter(const CVcdDump& dump, CTextWriter& out);
    // `value` as CVcdChange holds one; times never decrease.
    void Change(uint64_t time, size_t code, std::string_view value);
    // The end time, written as a last time stamp when it comes after every change.
    void Finish(uint64_t endTime);

private:
    CTextWriter& out_;
    std::vector<std::string> codes_;
    std::vector<unsigned> widths_;
    std::optional<uint64_t> written_;  // the last time stamp written
    bool inDumpvars_ = false;
};

// The bit a dump's value character stands for: '0' and 'L' are 0, '1' and
// 'H' are 1, 'Z' is z, and 'X', 'U', 'W' and '-' are x (either case); 0 for
// a character that is no value.
char VcdBit(char c);

// Reads a dump. Throws CVcdError at the first thing that breaks the format:
// a keyword without any $end, an unknown identifier code, a value wider than
// its variable, a time that goes back, a value change among the declarations
// or no $enddefinitions.
CVcdDump ReadVcd(std::string_view text);

// What a streaming read hands on: the declarations once, when they end,
// then each value change as it is read, none of them kept. Change returning
// false stops the read there.
class IVcdSink {
public:
    virtual ~IVcdSink() = default;
    // `header` holds all but the changes; notes and comments of the changes
    // that follow are added to it later.
    virtual void Declarations(const CVcdDump& header) = 0;
    virtual bool Change(const CVcdChange& change) = 0;
};

// Reads a dump as ReadVcd does, with the changes handed to `sink` instead
// of kept, so that a read costs the sink's memory and not the dump's; gives
// back the rest of the dump (its changes empty), and throws as ReadVcd does.
CVcdDump ReadVcd(std::string_view text, IVcdSink& sink);

}  // namespace pulsebook
