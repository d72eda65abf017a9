// Each page's workbook section on arbitrary text, through the real component:
// the first byte picks the page and a format version in which the page has a
// section; the rest is the section after its keyword, in a workbook whose
// header is right, so every input reaches the page's reader. The page reads
// what it can; the other pages stay empty unless the text names their own
// sections; the workbook then holds to the round trip of every workbook
// (fuzz_round_trip.h): save, reload, save again, the same text and fired
// texts. One session serves every input, reset before each load.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/workbook_file.h"
#include "fuzz/fuzz_round_trip.h"
#include "fuzz/fuzz_session.h"

using namespace pulsebook;

namespace {

// Where layouts change, newest first: the first of a page's list is the current format.
constexpr const char* kVersions[] = {
    format::kCurrent,           format::kNoAppliedLine,  "v1.40.01",         format::kTraceBoundary,
    format::kInjectionBoundary, format::kPinRegBoundary, format::kOldLayout, format::kOldest};
// The keyword of the oldest Advanced layout, which the page names itself.
constexpr const char* kOldAdvancedKeyword = "## STIMULUS";

// The device as the component names it in the workbook's header.
const std::string& DeviceName() {
    static const std::string name = fuzz::SharedSession().Module().device.name;
    return name;
}

std::vector<std::string> VersionsWithSection(PageId page) {
    std::vector<std::string> versions;
    for (const char* v : kVersions)
        if (PageLayout(SectionOf(page), v)) versions.emplace_back(v);
    return versions;
}

std::vector<std::string> KeywordsOf(PageId page) {
    std::vector<std::string> keywords = {SectionKeyword(page)};
    if (page == PageId::Advanced) keywords.emplace_back(kOldAdvancedKeyword);
    return keywords;
}

bool HasLine(const std::string& text, const std::string& line) {
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t len = end - start;
        if (len > 0 && text[start + len - 1] == '\r') --len;
        if (text.compare(start, len, line) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string Workbook(PageId page, const std::string& version, const std::string& body) {
    std::string text = "## KDX Builder Setup File: Do not edit!!\n\n## VERSION: 1.0.0.1\n## FORMAT:  " + version +
                       "\n## DEVICE:  " + DeviceName() + "\n\n";
    if (OwnSectionLayout(FileSection::OldConfig, version)) text += "## CONFIG\n&\n";
    const bool oldAdvanced =
        page == PageId::Advanced && PageLayout(FileSection::Advanced, version) == SectionLayout::AdvancedStimulus;
    text += std::string(oldAdvanced ? kOldAdvancedKeyword : SectionKeyword(page)) + "\n" + body;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::string input = fuzz::ScratchFile("input.sbs");
    static const std::string first = fuzz::ScratchFile("first.sbs");
    static const std::string second = fuzz::ScratchFile("second.sbs");
    const PageId page = kFileOrder[data[0] % std::size(kFileOrder)];
    const std::vector<std::string> versions = VersionsWithSection(page);
    const std::string& version = versions[(data[0] / std::size(kFileOrder)) % versions.size()];
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string text = Workbook(page, version, body);
    fuzz::CCurrentDirectoryGuard cwd;
    fuzz::WriteScratch(input, reinterpret_cast<const uint8_t*>(text.data()), text.size());

    const auto othersEmpty = [&](CModule& module) {
        for (PageId other : kFileOrder) {
            bool named = false;
            for (const auto& keyword : KeywordsOf(other)) named = named || HasLine(body, keyword);
            const IStimPage* p = module.Page(other);
            if (other != page && !named && p && p->HasData())
                fuzz::Broken(std::string("the section of ") + SectionKeyword(page) + " filled the page of " +
                             SectionKeyword(other));
        }
    };
    // A workbook whose header is right always loads.
    fuzz::CFuzzSession& session = fuzz::SharedSession();
    const fuzz::CWorkbookRun run = fuzz::RunWorkbook(session, input, first, true, othersEmpty);
    fuzz::CheckReload(session, run, first, second);
    return 0;
}
