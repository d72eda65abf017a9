// The workbook's part of the check: unread and misplaced sections, the pages' findings in
// file order, and one process name in two places.
#include "component/workbook_check.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "core/page.h"
#include "files/workbook_file.h"
#include "platform/file_io.h"

namespace pulsebook {

namespace {

std::vector<CFinding> UnreadSectionFindings(const CModule& module) {
    std::vector<CFinding> findings;
    const auto text = ReadWholeFile(module.workbook.path);
    if (!text) return findings;
    const std::string& version = module.workbook.formatVersion;
    const bool newer = CompareVersion(version, kWorkbookFormat) > 0;
    for (const CUnreadSection& u : UnreadSections(*text, version)) {
        std::string why;
        if (u.readPast)
            why = "the configuration section of an older workbook, read past: nothing of it is used";
        else if (newer)
            why = "not read: the workbook's format " + version + " is newer than this build's " + kWorkbookFormat;
        else
            why = "not read: workbooks of format " + version + " do not have this section";
        findings.push_back({.section = u.keyword.substr(3),
                            .place = FindingPlace::Line,
                            .number = u.line,
                            .kind = finding_kind::kUnreadSection,
                            .message = why});
    }
    return findings;
}

// Each page looks for its section from where the page before it stopped
// reading, so a section that stands before one a load has already read is
// never come to: its page keeps nothing of it. Only sections that the file's
// format has in this layout count (the others are unread by version).
std::vector<CFinding> MisplacedSectionFindings(const CModule& module) {
    std::vector<CFinding> findings;
    const auto text = ReadWholeFile(module.workbook.path);
    if (!text) return findings;
    const std::string& version = module.workbook.formatVersion;
    std::vector<std::pair<std::string, size_t>> keywordLines;  // "## ..." lines and their numbers
    CLineReader in{*text};
    for (std::string line; in.ReadLine(line);)
        if (line.starts_with("## ")) keywordLines.emplace_back(line, in.LineNumber());
    size_t from = 0;  // the keyword line of the last section read
    std::string lastRead;
    for (PageId id : kFileOrder) {
        const auto layout = PageLayout(SectionOf(id), version);
        // The older Advanced section has a keyword of its own, and old files are read as they come.
        if (!layout || *layout == SectionLayout::AdvancedStimulus) continue;
        const std::string keyword = SectionKeyword(id);
        const auto found = std::find_if(keywordLines.begin(), keywordLines.end(),
                                        [&](const auto& k) { return k.second > from && k.first == keyword; });
        if (found != keywordLines.end()) {
            // A page reads one section: another of its keyword is never read.
            for (const auto& [line, number] : keywordLines)
                if (line == keyword && number != found->second)
                    findings.push_back({.section = line.substr(3),
                                        .place = FindingPlace::Line,
                                        .number = number,
                                        .kind = finding_kind::kUnreadSection,
                                        .message = "not read: the page reads its section at line " +
                                                   std::to_string(found->second) + " alone"});
            from = found->second;
            lastRead = found->first.substr(3);
            continue;
        }
        for (const auto& [line, number] : keywordLines)
            if (line == keyword)
                findings.push_back({.section = line.substr(3),
                                    .place = FindingPlace::Line,
                                    .number = number,
                                    .kind = finding_kind::kUnreadSection,
                                    .message = "not read: it stands before " + lastRead + " (line " +
                                               std::to_string(from) +
                                               "), and a load looks for it only after that section"});
    }
    return findings;
}

// File order; findings at one place keep the order they were made in.
void SortFindings(std::vector<CFinding>& findings) {
    auto key = [](const CFinding& f) {
        int section = 99;
        if (f.section == kWorkbookFindingSection) section = 0;
        if (f.place == FindingPlace::Line) section = 1;
        for (size_t i = 0; i < std::size(kFileOrder); ++i)
            if (f.place != FindingPlace::Line && f.section == SectionName(kFileOrder[i]))
                section = 2 + static_cast<int>(i);
        const size_t number = f.place == FindingPlace::Section || f.place == FindingPlace::Column ? 0 : f.number;
        return std::tuple(section, static_cast<int>(f.place), number);
    };
    std::stable_sort(findings.begin(), findings.end(),
                     [&](const CFinding& a, const CFinding& b) { return key(a) < key(b); });
}

}  // namespace

std::vector<CFinding> WorkbookFindings(const CModule& module) {
    std::vector<CFinding> findings = UnreadSectionFindings(module);
    std::vector<CFinding> misplaced = MisplacedSectionFindings(module);
    findings.insert(findings.end(), std::make_move_iterator(misplaced.begin()),
                    std::make_move_iterator(misplaced.end()));
    std::vector<CProcessName> names;
    std::vector<CDrivenSignal> driven;
    for (PageId id : kFileOrder) {
        const IStimPage* page = module.Page(id);
        if (!page) continue;
        std::vector<CFinding> own = page->Findings();
        findings.insert(findings.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
        std::vector<CProcessName> processes = page->ProcessNames();
        names.insert(names.end(), std::make_move_iterator(processes.begin()), std::make_move_iterator(processes.end()));
        std::vector<CDrivenSignal> signals = page->DrivenSignals();
        driven.insert(driven.end(), std::make_move_iterator(signals.begin()), std::make_move_iterator(signals.end()));
    }
    std::vector<CFinding> shared = SharedProcessNames(names);
    findings.insert(findings.end(), std::make_move_iterator(shared.begin()), std::make_move_iterator(shared.end()));
    std::vector<CFinding> twice = SharedDrivenSignals(driven);
    findings.insert(findings.end(), std::make_move_iterator(twice.begin()), std::make_move_iterator(twice.end()));
    SortFindings(findings);
    return findings;
}

std::vector<CFinding> LeftOutRows(const CModule& module, std::initializer_list<PageId> pages) {
    std::vector<CFinding> rows;
    for (PageId id : kFileOrder) {
        const IStimPage* page = module.Page(id);
        if (!page || std::find(pages.begin(), pages.end(), id) == pages.end()) continue;
        for (CFinding& f : page->Findings())
            if (f.kind == finding_kind::kNotReady) rows.push_back(std::move(f));
    }
    SortFindings(rows);
    return rows;
}

CFinding NotLoadedFinding(const std::string& reason) {
    return {.section = kWorkbookFindingSection,
            .kind = finding_kind::kNotLoaded,
            .message = reason.empty() ? "cannot be loaded" : "cannot be loaded: " + reason};
}

}  // namespace pulsebook
