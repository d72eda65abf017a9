#pragma once
// What an Asynch row is outside its grid: the row kinds, the sheet's own
// texts, and CAsynchRow, the plain copy of one row that the fired testbench
// and the workbook section are made from.
#include <string>
#include <string_view>
#include <vector>

namespace pulsebook {

// Row kinds, kept as the grid's row data.
enum AsynchRowKind : long {
    kAsynchNotReady = 0,        // cannot be fired
    kAsynchPinAction = 100,     // a complete pin action or pulse
    kAsynchFileMessage = 101,   // a "File Message" row whose packet file is open
    kAsynchDirectMessage = 102  // a "Direct Message" row with a message
};

// Texts of the sheet, as users see them and workbook files store them.
namespace asynch {
inline constexpr const char* kPinActions = "Set High|Set Low|Toggle|Pulse High|Pulse Low";
inline constexpr const char* kMessageActions = "File Message|Direct Message";
inline constexpr const char* kSetHigh = "Set High";
inline constexpr const char* kSetLow = "Set Low";
inline constexpr const char* kToggle = "Toggle";
inline constexpr const char* kPulseHigh = "Pulse High";
inline constexpr const char* kPulseLow = "Pulse Low";
inline constexpr const char* kFileMessage = "File Message";
inline constexpr const char* kDirectMessage = "Direct Message";
inline constexpr const char* kDirectMessageHint = "(Type here: e.g. \"a string\" or 1FF 8E)";
inline constexpr const char* kPacketFileHint = "(Click to browse for the Packet File)";

// Pulses are the actions with a width.
inline bool IsPulse(std::string_view action) { return action == kPulseHigh || action == kPulseLow; }
}  // namespace asynch

// One row as its cells hold it.
struct CAsynchRow {
    std::string pin;  // Pin / SFR
    std::string action;
    std::string width;
    std::string units;
    std::string comment;  // Comments / Message: a comment, a message, a packet file name or a hint
    long kind = kAsynchNotReady;
    // For a fire of a "File Message" row: the data lines of the packet taken
    // from its packet file (empty: the file had none, or there is no file).
    std::vector<std::string> packet;
};

}  // namespace pulsebook
