// Sections of pages this build lacks, kept verbatim.
#include "files/kept_section_page.h"

#include "files/workbook_file.h"

namespace pulsebook {

bool CKeptSectionPage::SaveSection(CTextWriter& out) {
    // With nothing kept the section is still written, empty: a section missing
    // from the file would send the next load's search for it into the sections
    // after it, where a data line may read like its keyword.
    if (kept_.empty()) {
        out.Line(SectionKeyword(id_));
        out.Line("&");
        return true;
    }
    out.Write(kept_);
    return true;
}

bool CKeptSectionPage::LoadSection(CLineReader& in, const std::string& version) {
    if (CompareVersion(version, format::kCurrent) != 0) return false;
    if (!FindSection(in, id_)) return false;
    std::string text = std::string(SectionKeyword(id_)) + "\n";
    std::string line;
    bool closed = false;
    while (!closed && in.ReadLine(line)) {
        text += line + "\n";
        closed = line == "&";
    }
    if (!closed) text += "&\n";  // a cut-off section still ends where a reader expects it
    kept_ = std::move(text);
    return true;
}

}  // namespace pulsebook
