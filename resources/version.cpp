// Version text from the build's file version.
#include "resources/version.h"

#include "resources/file_version.h"

namespace pulsebook {

std::string ComponentVersionText() {
    std::string out;
    for (const char* p = kFileVersion; *p; ++p) {
        if (*p == ' ') continue;
        out += (*p == ',') ? '.' : *p;
    }
    return out.empty() ? std::string("not available") : out;
}

}  // namespace pulsebook
