// The commands of the command line, each a short script of what a user does
// in the workbook dialog, and the checks the dialog leaves to its user.
#include "apps/cli/commands.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

#include "apps/cli/input.h"
#include "core/testbench.h"
#include "files/workbook_file.h"
#include "platform/memory.h"
#include "platform/parallel.h"
#include "platform/text.h"

namespace pulsebook::cli {

namespace {

// Prints a wide text as UTF-8. Pieces of it are converted side by side into
// buffers that serve every round, and printed in order: a testbench of many
// megabytes is never held narrow as a whole.
void PrintNarrow(std::u16string_view text, std::ostream& out) {
    constexpr size_t kPieceUnits = 256 * 1024;
    const size_t round = WorkerCount();
    struct CPiece {
        std::u16string_view wide;
        std::unique_ptr<char[]> bytes;
        size_t room = 0, size = 0;
    };
    std::vector<CPiece> pieces(round);
    for (size_t at = 0; at < text.size();) {
        size_t count = 0;
        for (; count < round && at < text.size(); ++count) {
            const size_t end = ConversionCut(text, std::min(text.size(), at + kPieceUnits));
            pieces[count].wide = text.substr(at, end - at);
            at = end;
        }
        ParallelFor(count, [&](size_t k) {
            CPiece& piece = pieces[k];
            // A unit gives at most three bytes.
            if (piece.room < 3 * piece.wide.size()) {
                piece.room = 3 * piece.wide.size();
                piece.bytes.reset(new char[piece.room]);
            }
            piece.size = static_cast<size_t>(NarrowTo(piece.wide, piece.bytes.get()) - piece.bytes.get());
        });
        for (size_t k = 0; k < count; ++k) out.write(pieces[k].bytes.get(), static_cast<std::streamsize>(pieces[k].size));
    }
}

}  // namespace

int RunGenerate(CSession& session, const CGenerateArgs& args, std::ostream& out) {
    // One load and one generation, then the process ends: the system takes
    // the big texts back then, for less than giving them back one by one.
    LeaveMemoryToExit();
    CPulsebookDlg& component = session.Component();
    if (!LoadInput(session, args.workbook)) return kExitFailed;
    CWorkbookDlg& dialog = component.Dialog();
    if (!dialog.HasSyncStimulus()) {
        if (args.output.empty())
            dialog.ApplyCommand();  // says so in the output window
        else
            session.Ui().MessageBox(nullptr, "Nothing to generate. Please define some synchronous stimulus first.",
                                    "Stimulus", MsgIcon::Information, MsgButtons::Ok);
        return kExitFailed;
    }
    if (args.output == kStandardOutput) {
        out << ToCrlf(KdxFileText(component.Module(), kStandardOutputName));
        return kExitOk;
    }
    if (!args.output.empty()) return WriteKdxFile(component.Module(), args.output) ? kExitOk : kExitFailed;

    // The host prints the testbench as it is handed over and keeps no copy.
    bool printed = false;
    session.Host().onAttachedText = [&](std::u16string_view text) {
        PrintNarrow(text, out);
        printed = true;
    };
    dialog.ApplyCommand();
    session.Host().onAttachedText = nullptr;
    return component.Module().workbook.applied && printed ? kExitOk : kExitFailed;
}

namespace {

// True when a file of `version` has no section this build reads: a workbook
// of a newer format loads as empty, and saving it would lose all it holds.
bool NothingReadable(const std::string& version) {
    for (FileSection section : kLoadOrder) {
        const bool read =
            PageOf(section) ? PageLayout(section, version).has_value() : OwnSectionLayout(section, version).has_value();
        if (read) return false;
    }
    return true;
}

}  // namespace

int RunResave(CSession& session, const CResaveArgs& args) {
    CModule& module = session.Component().Module();
    if (!LoadInput(session, args.input)) return kExitFailed;
    if (const std::string& version = module.workbook.formatVersion; NothingReadable(version)) {
        std::cerr << "pulsebook: " << args.input << ": nothing could be read: the workbook's format \"" << version
                  << "\" is not one this build reads (it reads up to " << kWorkbookFormat
                  << "), so it is not saved\n";
        return kExitFailed;
    }
    return SaveWorkbook(module, args.output) ? kExitOk : kExitFailed;
}

}  // namespace pulsebook::cli
