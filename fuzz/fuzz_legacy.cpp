// Older stimulus files and KDX files to merge, through the real component's
// Advanced Operations: the first byte picks the format and whether the file
// is attached (converted first) or merged into an attached file; the rest is
// the file. A conversion that succeeds leaves a KDX file whose testbench ends
// once, at its end; a merge that fails leaves the attached file byte-identical,
// one that succeeds keeps the attached processes ahead of what it adds (a
// file of Asynch rows only adds nothing: its rows go to the Asynch sheet).
#include <cstddef>
#include <cstdint>
#include <string>

#include "component/advanced_ops.h"
#include "fuzz/fuzz_session.h"
#include "platform/file_io.h"

using namespace pulsebook;

namespace {

constexpr const char* kSuffixes[] = {".sti", ".ssti", ".psti", ".fsti", ".kdx"};
const std::string kAttached = "testbench for \"demo8\" is\r\nbegin\r\n    old;\r\nend testbench;\r\n\r\n";
constexpr std::string_view kEnd = "\r\nend testbench;\r\n\r\n";

bool EndsOnce(const std::string& text) {
    return text.size() >= kEnd.size() && text.compare(text.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string suffix = kSuffixes[data[0] % 5];
    const bool merge = suffix == ".kdx" || (data[0] / 5) % 2 == 1;
    const std::string input = fuzz::ScratchFile("input" + suffix);
    const std::string converted = fuzz::ScratchFile("input.kdx");
    static const std::string attached = fuzz::ScratchFile("attached.kdx");
    fuzz::CCurrentDirectoryGuard cwd;
    fuzz::WriteScratch(input, data + 1, size - 1);
    if (suffix != ".kdx") std::remove(converted.c_str());

    fuzz::CFuzzSession session;
    CAdvancedOpsDlg ops(session.Module(), session.Component().Dialog(), session.Component().Converter(), session.ui);
    if (!merge) {
        const bool ok = ops.AttachChosen(input);
        if (ok && !ops.AttachedPath().empty()) {
            auto text = ReadWholeFile(ops.AttachedPath());
            if (!text || !EndsOnce(*text)) fuzz::Broken("a converted file does not end its testbench");
        }
        return 0;
    }
    fuzz::WriteScratch(attached, reinterpret_cast<const uint8_t*>(kAttached.data()), kAttached.size());
    if (!ops.AttachChosen(attached)) fuzz::Broken("the merge target cannot be attached");
    const bool merged = ops.ImportChosen(input);
    auto text = ReadWholeFile(attached);
    if (!text) fuzz::Broken("the attached file is gone after a merge");
    if (!merged && *text != kAttached) fuzz::Broken("a failed merge changed the attached file");
    if (merged && !EndsOnce(*text)) fuzz::Broken("a merged file does not end its testbench");
    // What was attached stays ahead of what a merge adds, which names its source.
    // Only a file of Asynch rows merges nothing into it: its rows go to the sheet.
    const size_t kept = kAttached.size() - kEnd.size();
    if (merged && *text == kAttached && suffix != ".psti") fuzz::Broken("a merge added nothing");
    if (merged && *text != kAttached &&
        (text->compare(0, kept, kAttached, 0, kept) != 0 || text->find("//Merged data from ") == std::string::npos))
        fuzz::Broken("a merge lost the attached processes or its own header");
    if (ops.AttachedPath() != attached) fuzz::Broken("the merge target is not attached again");
    return 0;
}
