// Workbook files through the real component and its real pages: any input is
// either refused with one of the system's message boxes or loaded; a loaded
// workbook builds its testbench, saves, fires its Asynch rows, and its saved
// file loads again into the same saved text and fired texts. One session
// serves every input, reset before each load (CFuzzSession::Reset).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_round_trip.h"
#include "fuzz/fuzz_session.h"

using namespace pulsebook;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = fuzz::ScratchFile("input.sbs");
    static const std::string first = fuzz::ScratchFile("first.sbs");
    static const std::string second = fuzz::ScratchFile("second.sbs");
    fuzz::CCurrentDirectoryGuard cwd;
    fuzz::WriteScratch(input, data, size);

    fuzz::CFuzzSession& session = fuzz::SharedSession();
    const fuzz::CWorkbookRun run = fuzz::RunWorkbook(session, input, first, false);
    if (run.loaded) fuzz::CheckReload(session, run, first, second);
    return 0;
}
