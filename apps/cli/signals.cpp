// pulsebook signals: the names a workbook can use on a device, by kind, as
// the component sees them: the host's signals of each signal-kind code with
// their widths, and the program's code and data symbols the component read
// (with a firmware, the ELF's, as `run --firmware` gives them).
#include <algorithm>
#include <optional>
#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/cli/commands.h"
#include "apps/cli/conventions.h"
#include "host/signal_walk.h"
#include "host/sim/firmware_symbols.h"
#include "platform/text.h"

namespace pulsebook::cli {

namespace {

// A kind of name a device file lists: a signal-kind code, or the program's
// code or data symbols (no code).
struct CNameKind {
    // Empty marks the symbol kinds. NamesOf tests this before it dereferences the code, and the
    // help text and the JSON leave the code out.
    std::optional<unsigned> code;
    const char* name;     // as --kind and the output spell it ("pin")
    const char* meaning;  // for the help text
};

struct CName {
    std::string name;
    // Zero is not the same as none: a signal whose width cannot be read gets 0, while a symbol has
    // no width at all.
    std::optional<unsigned> bits;  // none for a symbol
};

// Names come back in the order their source gives them, neither sorted nor freed of duplicates. A
// kind without a code reads the module's symbol lists; one with a code walks the controller's
// signals.
std::vector<CName> NamesOf(CModule& module, const CNameKind& kind) {
    std::vector<CName> names;
    if (!kind.code) {
        // The conversion to std::string makes this compare characters; two const char* would
        // compare addresses. A kind without a code and with another name than code-symbol gets the
        // data symbols.
        const CSymbolList& symbols = std::string(kind.name) == "code-symbol" ? module.codeSymbols : module.dataSymbols;
        for (const auto& s : symbols.Items()) names.push_back({s, std::nullopt});
        return names;
    }
    // Tested after the symbol kinds, which need no controller and are still listed without one.
    // The signal kinds then come out empty, not as an error.
    if (!module.stimCtrl) return names;
    ForEachStimSignal(*module.stimCtrl, *kind.code, [&](IStimSignal& signal) {
        std::u16string name;
        unsigned bits = 0;
        // A signal that cannot give its name is left out, since there would be nothing to list.
        if (Succeeded(signal.Name(name))) {
            // Set back to 0 on failure, so that nothing the failed call may have written is taken
            // for a width.
            if (Failed(signal.BitLen(bits))) bits = 0;
            names.push_back({Narrow(name), bits});
        }
        return true;
    });
    return names;
}

const std::vector<CNameKind>& NameKinds() {
    // Built on the first call and shared from then on. The order of the entries is the order of
    // both the help text and the output.
    static const std::vector<CNameKind> kinds = {
        {kKindOnDemand, "on-demand", "registers a data file feeds on each access (Register Injection, Demand)"},
        {kKindOnDemandTrace, "on-demand-trace", "registers traced on each access (Register Trace, Demand)"},
        {kKindPcTrigger, "pc-trigger", "registers fed when the program counter reaches a value"},
        {kKindPcTriggerTrace, "pc-trigger-trace", "registers traced when the program counter reaches a value"},
        {kKindMessage, "message", "registers that take messages (Asynch, Register Injection, Message)"},
        {kKindInjection, "injection", "the registers of the Register Injection page"},
        {kKindTrace, "trace", "the registers of the Register Trace page"},
        {kKindPin, "pin", "pins (Advanced Pin conditions, values of pins)"},
        {kKindAsynchPin, "asynch-pin", "pins the Asynch and Clock pages drive, and the signal picker offers"},
        {kKindPickerBitFields, "picker-bit-field", "bit fields the signal picker offers"},
        {kKindBitField, "bit-field", "bit fields (Advanced Bit conditions)"},
        {kKindPickerRegisters, "picker-register", "registers the signal picker offers"},
        {kKindSfr, "sfr", "special function registers (Advanced SFR conditions)"},
        {std::nullopt, "code-symbol", "the program's code labels (PC values)"},
        {std::nullopt, "data-symbol", "the program's variables (Reg / Var)"},
    };
    return kinds;
}

// Takes a kind's code or name; the text becomes the kind's name.
CLI::Validator NameKindArgument() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // Codes are compared as decimal text, so a code written with a leading zero matches
            // nothing. An empty return accepts the argument; a text is the error CLI11 reports.
            for (const CNameKind& k : NameKinds())
                if (text == k.name || (k.code && text == std::to_string(*k.code))) {
                    text = k.name;
                    return {};
                }
            return "must be a signal-kind code or name, not \"" + text + "\"";
        },
        "");
}

// Add binds the options to the members, which CLI11 fills while parsing and Run reads afterwards,
// so the object must outlive the parse.
class CSignalsCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand("signals", "List the names a workbook can use on the device, by kind");
        // It has to be transform: CLI11's check would discard the rewritten text, kind_ could then
        // hold a code, and the comparison by name in Run would match no kind.
        cmd->add_option("--kind", kind_, "Only the names of this kind (its code or name, below)")
            ->type_name("KIND")
            ->transform(NameKindArgument());
        cmd->add_option("--format", format_, "text: one name per line; json: one object")
            ->type_name("text|json")
            ->check(OneOf({"text", "json"}))
            ->capture_default_str();
        cmd->add_option("--firmware", firmware_,
                        "Take the program's symbols from this AVR firmware (ELF), as run --firmware does")
            ->type_name("FILE")
            ->check(ExistingFileArgument());
        std::string kinds = "Kinds:\n";
        for (const CNameKind& k : NameKinds()) {
            std::string head = "  " + (k.code ? std::to_string(*k.code) + " " : std::string()) + k.name;
            // Pads the head to 22 columns but keeps at least one space before the meaning: "
            // code-symbol" has 13 characters and gets 9 spaces, while a head of 22 grows to 23.
            head.resize(std::max<size_t>(head.size() + 1, 22), ' ');
            kinds += head + k.meaning + "\n";
        }
        cmd->footer(kinds);
        return cmd;
    }
    int Run(CCommandContext& context) override;

private:
    std::string kind_;  // empty: every kind
    std::string format_ = "text";
    std::string firmware_;
};

// Text: "<kind> <name>" per line, kinds in the order of NameKinds(); with a
// kind, its names alone.
int CSignalsCommand::Run(CCommandContext& context) {
    CModule& module = context.Session().Component().Module();
    // The symbols must be loaded before NamesOf reads the module's lists below. A failure returns
    // before anything is written to the output.
    if (!firmware_.empty())
        if (const std::string error = LoadFirmwareSymbols(context.Session().Host(), firmware_); !error.empty()) {
            context.Err() << "pulsebook: " << OneLine(error) << "\n";
            return kExitFailed;
        }
    std::ostream& out = context.Out();
    nlohmann::ordered_json kinds = nlohmann::ordered_json::array();
    for (const CNameKind& kind : NameKinds()) {
        if (!kind_.empty() && kind_ != kind.name) continue;
        const std::vector<CName> names = NamesOf(module, kind);
        if (format_ == "json") {
            nlohmann::ordered_json entry;
            entry["kind"] = kind.name;
            if (kind.code) entry["code"] = *kind.code;
            // Made an array explicitly, so that a kind without names prints [] and not null.
            entry["names"] = nlohmann::ordered_json::array();
            for (const CName& n : names) {
                nlohmann::ordered_json name = {{"name", n.name}};
                // Tests whether there is a width, not its value: a width of 0 is written, and a
                // symbol gets no "bits" key.
                if (n.bits) name["bits"] = *n.bits;
                entry["names"].push_back(name);
            }
            kinds.push_back(entry);
            continue;
        }
        for (const CName& n : names) out << (kind_.empty() ? std::string(kind.name) + " " : "") << n.name << "\n";
    }
    // With the replace handler, bytes in a name that are not valid UTF-8 become replacement
    // characters; the default handler would throw.
    if (format_ == "json")
        out << nlohmann::ordered_json{{"device", module.device.name}, {"kinds", kinds}}.dump(
                   2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
            << "\n";
    return kExitOk;
}

}  // namespace

// The class is local to this file, so the command is handed out through its base type.
std::unique_ptr<CCommand> SignalsCommand() { return std::make_unique<CSignalsCommand>(); }

}  // namespace pulsebook::cli
