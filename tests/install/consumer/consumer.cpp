// Embeds the component on the bench host, loads a workbook and prints the
// testbench an Apply would hand the simulator: what `pulsebook generate`
// prints, from the installed library and headers alone.
#include <iostream>
#include <string>

#include "component/pulsebook_dlg.h"
#include "core/testbench.h"
#include "files/workbook_file.h"
#include "host/bench/bench_embedding.h"

int main(int argc, char** argv) {
    using namespace pulsebook;
    if (argc != 4) {
        std::cerr << "usage: consumer DEVICE WORKBOOK PROJECT\n";
        return 2;
    }
    try {
        CBenchEmbedding embedding({.device = std::string(argv[1]), .projectFolder = std::string(argv[3])},
                                  [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); });
        CModule& module = embedding.As<CPulsebookDlg>()->Module();
        if (!LoadWorkbook(module, argv[2])) return 1;
        std::cout << BuildTestbenchText(module);
    } catch (const CDeviceFileError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    return 0;
}
