// The fired testbench of the Asynch sheet, from a copy of one row.
//
// A message goes into KDX string literals: its line breaks are dropped and
// its quotes doubled. A direct message sends the comment as it stands; a file
// message sends each line of its packet, the first as a new packet and the
// others appended to it; a pin action drives the pin and, for a pulse, drives
// it back after the width (KDX calls the instruction cycle "ic"). Nothing is
// written before the row is known to make a process, so a row that makes none
// leaves the writer and the counters as they were.
#include "sheets/asynch/asynch_kdx.h"

#include "core/kdx_text.h"
#include "core/notation.h"
#include "platform/text.h"

namespace pulsebook {

namespace {

using namespace asynch;

// "packet_<pin>_async__m<d|f>_<n>": the variable of one fired message.
std::string MessageVariable(const std::string& pin, const char* kind, unsigned long long number) {
    return "packet_" + pin + "_async_" + "_m" + kind + "_" + std::to_string(number);
}

bool WriteDirectMessage(CTextWriter& out, const CAsynchRow& row, const std::string& message,
                        CAsynchCounters& counters) {
    const std::string& comment = row.comment;
    if (comment.empty() || comment == kPacketFileHint || comment == kDirectMessageHint) return false;
    const std::string& pin = row.pin;
    const std::string var = MessageVariable(pin, "d", ++counters.directMessages);
    out.Line("process is");
    out.Line("variable " + var + " : string := \"" + message + "\";");
    out.Line("begin");
    out.Line("packetin(" + var + ", " + pin + ", false); // new packet");
    out.Line("report \"Asynchronous Stimulus to " + pin + " fired : " + message + "\";");
    out.Line("wait;");
    out.Line("end process;");
    out.Line("");
    return true;
}

bool WriteFileMessage(CTextWriter& out, const CAsynchRow& row, const std::string& message, CAsynchCounters& counters) {
    if (row.packet.empty()) return false;
    const std::string& pin = row.pin;
    const std::string var = MessageVariable(pin, "f", ++counters.fileMessages);
    std::string sent;
    out.Line("process is");
    out.Line("variable " + var + " : string;");
    out.Line("begin");
    for (size_t i = 0; i < row.packet.size(); ++i) {
        const std::string data = KdxStringContent(row.packet[i]);
        out.Line(var + " := \"" + data + "\";");
        out.Line("packetin(" + var + ", " + pin + (i == 0 ? ", false); // new packet" : ", true); // append packet"));
        sent += data + " ";
    }
    out.Line("report \"Asynchronous Stimulus to " + pin + " fired : " + (message.empty() ? sent : message) + "\";");
    out.Line("wait;");
    out.Line("end process;");
    out.Line("");
    return true;
}

void WritePinAction(CTextWriter& out, const CAsynchRow& row, const std::string& message) {
    const std::string& pin = row.pin;
    const std::string& action = row.action;
    out.Line("process is");
    out.Line("begin");
    out.Line("report \"Asynchronous Stimulus " + (message.empty() ? action + " " + pin : pin + ": " + message) +
             " fired.\";");
    std::string units = row.units;
    ReplaceAll(units, "cyc", "ic");
    auto pulse = [&](const char* from, const char* to) {
        out.Line(std::string("if ") + pin + " == " + from + " then");
        out.Line(pin + " <= " + to + ";");
        out.Line(WaitForStatement(row.width, units));
        out.Line(pin + " <= " + from + ";");
        out.Line("end if;");
    };
    if (action == kSetHigh)
        out.Line(pin + " <= '1';");
    else if (action == kSetLow)
        out.Line(pin + " <= '0';");
    else if (action == kToggle)
        out.Line(pin + " <= not " + pin + ";");
    else if (action == kPulseHigh)
        pulse("'0'", "'1'");
    else if (action == kPulseLow)
        pulse("'1'", "'0'");
    out.Line("wait;");
    out.Line("end process;");
}

}  // namespace

bool WriteAsynchProcess(CTextWriter& out, const CAsynchRow& row, CAsynchCounters& counters) {
    const std::string message = KdxStringContent(WithoutLineEnds(row.comment));
    switch (row.kind) {
        case kAsynchDirectMessage: return WriteDirectMessage(out, row, message, counters);
        case kAsynchFileMessage: return WriteFileMessage(out, row, message, counters);
        default:
            if (row.kind <= kAsynchNotReady) return false;
            WritePinAction(out, row, message);
            return true;
    }
}

std::string AsynchProcessText(const CAsynchRow& row, CAsynchCounters& counters) {
    CStringWriter out;
    WriteAsynchProcess(out, row, counters);
    return out.Take();
}

std::string AsynchTestbench(std::string_view deviceName, std::string_view process) {
    std::string text = "testbench for\"" + AsciiLower(deviceName) + "\" is\nbegin\n";
    text += process;
    text += "end testbench;\n";
    return text;
}

}  // namespace pulsebook
