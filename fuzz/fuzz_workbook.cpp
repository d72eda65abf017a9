// Workbook files through the real component and its real pages: any input is
// either refused with one of the system's message boxes or loaded; a loaded
// workbook builds its testbench, saves, fires its Asynch rows, and its saved
// file loads again into the same saved text and fired texts.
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

    const fuzz::CWorkbookRun run = fuzz::RunWorkbook(input, first, false);
    if (run.loaded) fuzz::CheckReload(run, first, second);
    return 0;
}
