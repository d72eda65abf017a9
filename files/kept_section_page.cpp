// Sections of pages this build lacks, kept verbatim.
#include "files/kept_section_page.h"

#include "files/workbook_file.h"

namespace pulsebook {

const char* SectionKeyword(PageId id) {
    switch (id) {
        case PageId::Asynch: return "## ASYNCH";
        case PageId::PinReg: return "## PINREGACTIONS";
        case PageId::Advanced: return "## ADVPINREGACTIONS";
        case PageId::Clock: return "## CLOCK";
        case PageId::Injection: return "## STIMULUSFILE";
        case PageId::Trace: return "## RESPONSEFILE";
    }
    return "";
}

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
    const size_t start = in.Position();
    const std::string keyword = SectionKeyword(id_);
    std::string line;
    bool found = false;
    while (!found && in.ReadLine(line)) found = line == keyword;
    if (!found) {
        in.Seek(start);
        return false;
    }
    std::string text = line + "\n";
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
