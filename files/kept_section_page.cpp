// Sections of pages this build lacks, kept verbatim.
#include "files/kept_section_page.h"

#include "files/workbook_file.h"

namespace pulsebook {

namespace {

// What the page writes when it has no rows. The Advanced page's section has
// two parts, each ended by "&", and a cleared Advanced page still holds its
// first condition, COND1 of type "Any".
std::string ClearedSection(PageId id) {
    std::string text = std::string(SectionKeyword(id)) + "\n";
    if (id == PageId::Advanced) text += "--\n&\n--\nCOND1\nAny\n\n\n\n\n\n\n--\n";
    return text + "&\n";
}

// Appends lines up to and including the next "&"; false when the input ended
// first (the "&" is then supplied, so the kept text stays a whole section).
bool KeepThroughEnd(CLineReader& in, std::string& text) {
    std::string line;
    while (in.ReadLine(line)) {
        text += line + "\n";
        if (line == "&") return true;
    }
    text += "&\n";
    return false;
}

}  // namespace

bool CKeptSectionPage::SaveSection(CTextWriter& out) {
    // With nothing kept the cleared page's section is still written: a
    // section missing from the file would send the next load's search for it
    // into the sections after it, where a data line may read like its keyword.
    out.Write(kept_.empty() ? ClearedSection(id_) : kept_);
    return true;
}

bool CKeptSectionPage::LoadSection(CLineReader& in, SectionLayout layout) {
    // Only the current layout can be written back as it was read.
    if (layout != CurrentLayout(id_)) return false;
    if (!FindSection(in, id_)) return false;
    std::string text = std::string(SectionKeyword(id_)) + "\n";
    if (id_ == PageId::Advanced) {
        // Triggers through "&", a "--", then the conditions through "&". Older
        // builds wrote an Advanced section they did not have as its keyword and
        // "&" alone: that holds nothing, and is written back as a cleared page.
        const size_t start = in.Position();
        std::string line;
        if (in.ReadLine(line) && line == "&") {
            kept_.clear();
            return true;
        }
        in.Seek(start);
        // A section cut off before its conditions still ends as a reader expects.
        if (KeepThroughEnd(in, text) && in.ReadLine(line)) {
            text += line + "\n";  // the "--" between the parts
            KeepThroughEnd(in, text);
        } else {
            text += "--\n&\n";
        }
    } else {
        KeepThroughEnd(in, text);
    }
    kept_ = std::move(text);
    return true;
}

}  // namespace pulsebook
