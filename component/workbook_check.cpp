// The workbook's part of the check: unread sections, the pages' findings in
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
