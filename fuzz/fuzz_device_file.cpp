// Device description files: the reader may refuse a file only with a
// CDeviceFileError; a file it accepts must carry a whole component session —
// embedding, loading the demo workbook, building the testbench.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/testbench.h"
#include "files/workbook_file.h"
#include "fuzz/fuzz_session.h"

using namespace pulsebook;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CDeviceDescription device;
    try {
        device = ParseDeviceDescription(text, "fuzz.json");
    } catch (const CDeviceFileError& e) {
        if (std::string(e.what()).rfind("fuzz.json: ", 0) != 0)
            fuzz::Broken(std::string("unnamed source: ") + e.what());
        return 0;
    }
    fuzz::CCurrentDirectoryGuard cwd;
    fuzz::CFuzzSession session(device);
    LoadWorkbook(session.Module(), std::string(PULSEBOOK_SOURCE_DIR) + "/examples/workbooks/demo.sbs");
    BuildTestbenchText(session.Module());
    return 0;
}
