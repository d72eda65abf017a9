// Saving and loading workbooks. The text is assembled in memory and written in
// one atomic replacement; a file is read whole before it is parsed.
#include "files/workbook_file.h"

#include <cstring>
#include <filesystem>

#include "host/interfaces.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "platform/ui/ui_services.h"
#include "resources/version.h"

namespace pulsebook {

namespace {
constexpr const char* kFirstLine = "## KDX Builder Setup File: Do not edit!!";
constexpr const char* kVersionLine = "## VERSION: ";
constexpr const char* kFormatLine = "## FORMAT:  ";
constexpr const char* kDeviceLine = "## DEVICE:  ";
constexpr const char* kAdvancedKdx = "## ADVANCEDKDX";
constexpr const char* kOldConfig = "## CONFIG";
// The Advanced page's section in the oldest layout.
constexpr const char* kAdvancedStimulus = "## STIMULUS";

using namespace workbook_messages;

// Reads past the configuration section of the oldest layout.
void SkipOldConfig(CLineReader& in) {
    std::string line;
    while (in.ReadNonEmptyLine(line) && line != kOldConfig) {}
    while (in.ReadNonEmptyLine(line) && line != "&") {}
}

std::optional<int> LayoutNumber(FileSection section, const std::string& version) {
    for (const CFormatRow& row : FormatTable()) {
        if (row.section != section) continue;
        const int c = CompareVersion(version, row.version);
        if (row.bound == CFormatRow::UpTo ? c <= 0 : c < 0) {
            if (row.layout < 0) return std::nullopt;
            return row.layout;
        }
    }
    return std::nullopt;
}

// Everything of `path` but its suffix ("dir/name" of "dir/name.sbs").
std::string WithoutSuffix(const std::string& path) {
    std::filesystem::path p(path);
    if (!p.has_extension()) return path;
    return (p.parent_path() / p.stem()).string();
}
}  // namespace

int CompareVersion(const std::string& a, const std::string& b) {
    // std::string::compare compares char_traits<char>, which is unsigned byte order.
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

const std::vector<CFormatRow>& FormatTable() {
    using S = FileSection;
    using L = SectionLayout;
    using O = OwnLayout;
    constexpr auto up = CFormatRow::UpTo;
    constexpr auto below = CFormatRow::Below;
    auto page = [](L layout) { return static_cast<int>(layout); };
    auto own = [](O layout) { return static_cast<int>(layout); };
    static const std::vector<CFormatRow> table = {
        // section         read while V is ...           layout
        {S::OldConfig, up, format::kOldLayout, own(O::OldConfigSkipped)},

        {S::PinReg, up, format::kOldLayout, -1},
        {S::PinReg, up, format::kPinRegBoundary, page(L::PinRegWithoutRepeat)},
        {S::PinReg, below, format::kCurrent, page(L::PinRegWithoutRestart)},
        {S::PinReg, up, format::kCurrent, page(L::PinRegCurrent)},

        {S::Advanced, up, format::kOldLayout, page(L::AdvancedStimulus)},
        {S::Advanced, up, format::kCurrent, page(L::AdvancedCurrent)},

        {S::Clock, up, format::kCurrent, page(L::ClockCurrent)},

        {S::Injection, up, format::kOldLayout, page(L::InjectionTriggerLine)},
        {S::Injection, up, format::kInjectionBoundary, page(L::InjectionDemandOnMessage)},
        {S::Injection, up, format::kTraceBoundary, page(L::InjectionWithoutWidth)},
        {S::Injection, up, format::kCurrent, page(L::InjectionCurrent)},

        {S::Trace, up, format::kOldLayout, page(L::TraceTriggerLine)},
        {S::Trace, up, format::kTraceBoundary, page(L::TraceWithoutWidth)},
        {S::Trace, up, format::kCurrent, page(L::TraceCurrent)},

        {S::Asynch, up, format::kNoAsynch, -1},
        {S::Asynch, up, format::kCurrent, page(L::AsynchCurrent)},

        {S::AdvancedKdx, up, format::kNoAsynch, -1},
        {S::AdvancedKdx, up, format::kNoAppliedLine, own(O::AdvancedKdxWithoutApplied)},
        {S::AdvancedKdx, up, format::kCurrent, own(O::AdvancedKdxCurrent)},
    };
    return table;
}

std::optional<SectionLayout> PageLayout(FileSection section, const std::string& version) {
    if (!PageOf(section)) return std::nullopt;
    const auto n = LayoutNumber(section, version);
    return n ? std::optional(static_cast<SectionLayout>(*n)) : std::nullopt;
}

std::optional<OwnLayout> OwnSectionLayout(FileSection section, const std::string& version) {
    if (PageOf(section)) return std::nullopt;
    const auto n = LayoutNumber(section, version);
    return n ? std::optional(static_cast<OwnLayout>(*n)) : std::nullopt;
}

FileSection SectionOf(PageId id) {
    switch (id) {
        case PageId::Asynch: return FileSection::Asynch;
        case PageId::PinReg: return FileSection::PinReg;
        case PageId::Advanced: return FileSection::Advanced;
        case PageId::Clock: return FileSection::Clock;
        case PageId::Injection: return FileSection::Injection;
        case PageId::Trace: return FileSection::Trace;
    }
    return FileSection::PinReg;
}

std::optional<PageId> PageOf(FileSection section) {
    for (PageId id : kFileOrder)
        if (SectionOf(id) == section) return id;
    return std::nullopt;
}

SectionLayout CurrentLayout(PageId id) {
    const auto layout = PageLayout(SectionOf(id), kWorkbookFormat);
    return *layout;  // every page's section is read in the current format
}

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

std::string SectionName(PageId id) { return std::string(SectionKeyword(id)).substr(3); }

bool FindSection(CLineReader& in, PageId id) {
    const size_t start = in.Position();
    const std::string keyword = SectionKeyword(id);
    std::string line;
    while (in.ReadLine(line))
        if (line == keyword) return true;
    in.Seek(start);
    return false;
}

std::vector<CUnreadSection> UnreadSections(std::string_view text, const std::string& version) {
    // Every keyword a section has had, and the layout that reads it (-1: read past).
    struct CKeyword {
        FileSection section;
        const char* keyword;
        std::optional<SectionLayout> readBy;  // for a page's section; none for the file's own
    };
    std::vector<CKeyword> keywords = {
        {FileSection::OldConfig, kOldConfig, std::nullopt},
        {FileSection::AdvancedKdx, kAdvancedKdx, std::nullopt},
        {FileSection::Advanced, kAdvancedStimulus, SectionLayout::AdvancedStimulus},
        {FileSection::Advanced, SectionKeyword(PageId::Advanced), SectionLayout::AdvancedCurrent}};
    for (PageId id : kFileOrder)
        if (id != PageId::Advanced) keywords.push_back({SectionOf(id), SectionKeyword(id), std::nullopt});

    std::vector<CUnreadSection> unread;
    CLineReader in{std::string(text)};
    std::string line;
    while (in.ReadLine(line)) {
        for (const CKeyword& k : keywords) {
            if (line != k.keyword) continue;
            bool read = false, readPast = false;
            if (PageOf(k.section)) {
                const auto layout = PageLayout(k.section, version);
                read = layout && (!k.readBy || *layout == *k.readBy);
            } else if (const auto own = OwnSectionLayout(k.section, version)) {
                readPast = *own == OwnLayout::OldConfigSkipped;
                read = !readPast;
            }
            if (!read) unread.push_back({line, in.LineNumber(), readPast});
        }
    }
    return unread;
}

bool SaveWorkbook(CModule& module, const std::string& requested) {
    const std::string path = AbsolutePath(requested);
    module.workbook.path = path;
    if (auto dot = path.rfind('.'); dot != std::string::npos) module.workbook.kdxPath = path.substr(0, dot) + ".kdx";

    // With its CRLF line ends as it is written: the text is held once.
    CLargeTextWriter out(true);
    WriteWorkbookText(module, out);

    if (const Result<void> written = WriteFileAtomic(path, out.Text()); !written) {
        ShowFileError(module, kErrSaving, written.error());
        return false;
    }
    if (module.services) module.services->FilesWritten();
    return true;
}

void WriteWorkbookText(CModule& module, CTextWriter& out) {
    out.Line(kFirstLine);
    out.Line("");
    out.Line(std::string(kVersionLine) + ComponentVersionText());
    out.Line(std::string(kFormatLine) + kWorkbookFormat);
    out.Line(std::string(kDeviceLine) + module.device.name);
    out.Line("");
    for (PageId id : kFileOrder)
        if (IStimPage* page = module.Page(id)) page->SaveSection(out);
    SaveAdvancedSection(module, out);
}

void SaveAdvancedSection(CModule& module, CTextWriter& out) {
    out.Line(kAdvancedKdx);
    out.Line(module.workbook.attachedKdxPath);
    out.Line(module.workbook.applied ? "1" : "0");
    out.Line("&");
}

namespace {

// A refused header's box carries where and why: "FILE: line N: reason".
void RefuseHeader(CModule& module, const char* text, const std::string& name, size_t line, const std::string& why) {
    ShowFileError(module, text, Error{name + ": line " + std::to_string(line == 0 ? 1 : line) + ": " + why});
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

bool ReadWorkbookHeader(CModule& module, CLineReader& in, const std::string& name) {
    std::string line;
    if (!in.ReadNonEmptyLine(line) || line != kFirstLine) {
        RefuseHeader(module, kErrNotWorkbook, name, in.LineNumber(),
                     in.LineNumber() == 0 || line.empty() ? std::string("the file is empty")
                                                          : "the first line is not " + Quoted(kFirstLine));
        return false;
    }
    // The version line: any text; its absence is caught by the next reads.
    in.ReadNonEmptyLine(line);
    if (!in.ReadNonEmptyLine(line)) line.clear();
    const size_t prefix = std::strlen(kFormatLine);
    const std::string version = line.size() > prefix ? line.substr(prefix) : std::string();
    if (CompareVersion(version, format::kOldest) < 0) {
        RefuseHeader(
            module, kErrFormat, name, in.LineNumber(),
            line.starts_with(kFormatLine)
                ? "the format " + Quoted(version) + " is older than the oldest this build reads, " + format::kOldest
                : "no " + Quoted(kFormatLine) + " line where the format belongs");
        return false;
    }
    if (!in.ReadNonEmptyLine(line) || line != std::string(kDeviceLine) + module.device.name) {
        const size_t at = in.LineNumber();
        if (line.starts_with(kDeviceLine))
            RefuseHeader(module, kErrDevice, name, at,
                         "the workbook is for the device " + Quoted(line.substr(std::strlen(kDeviceLine))) +
                             "; the device loaded is " + Quoted(module.device.name));
        else
            RefuseHeader(module, kErrDevice, name, at,
                         "no " + Quoted(kDeviceLine) + " line naming the workbook's device (the device loaded is " +
                             Quoted(module.device.name) + ")");
        return false;
    }
    // A refused file leaves the workbook's state as it was.
    module.workbook.formatVersion = version;
    return true;
}

bool LoadWorkbook(CModule& module, const std::string& requested) {
    // Held absolute: the current directory moves with Apply and attaching.
    std::string path = AbsolutePath(requested);
    auto text = ReadWholeFileBlock(path);
    // The project folder's file of that name, when there is one; when there is
    // none, the reason the file itself could not be read is the one to tell.
    if (!text) {
        if (auto alt = module.ProjectPathOf(path); alt && FileExists(*alt))
            if ((text = ReadWholeFileBlock(*alt))) path = *alt;
    }
    if (!text) {
        ShowFileError(module, kErrLoading, text.error());
        return false;
    }
    CLineReader in(std::move(*text));
    return LoadWorkbookFrom(module, in, path, path);
}

bool LoadWorkbookFrom(CModule& module, CLineReader& in, const std::string& path, const std::string& name) {
    // The workbook takes the file's name only once its header is accepted, so a
    // refused file can never be overwritten by the next Save.
    if (!ReadWorkbookHeader(module, in, name)) return false;
    module.workbook.path = path;
    module.workbook.kdxPath = path.empty() ? std::string() : WithoutSuffix(path) + ".kdx";
    const std::string version = module.workbook.formatVersion;

    for (FileSection section : kLoadOrder) {
        if (const auto page = PageOf(section)) {
            const auto layout = PageLayout(section, version);
            if (IStimPage* target = module.Page(*page); target && layout) target->LoadSection(in, *layout);
        } else if (const auto layout = OwnSectionLayout(section, version)) {
            if (*layout == OwnLayout::OldConfigSkipped)
                SkipOldConfig(in);
            else
                LoadAdvancedSection(module, in, *layout);
        }
    }

    if (module.stimCtrl) module.stimCtrl->WriteSimMessage(Widen("Workbook \"" + name + "\" loaded successfully."));
    return true;
}

void LoadAdvancedSection(CModule& module, CLineReader& in, OwnLayout layout) {
    std::string line;
    for (;;) {
        if (!in.ReadNonEmptyLine(line)) return;
        if (line == kAdvancedKdx) break;
    }
    std::string attached;
    if (!in.ReadLine(attached)) return;
    // A workbook saved applied loads applied, so that a save writes it back
    // and a restored workbook is applied again. A load never clears the flag:
    // nothing here detaches a testbench the simulator already holds, and that
    // one must stay removable.
    if (layout == OwnLayout::AdvancedKdxCurrent && in.ReadLine(line) && line == "1") module.workbook.applied = true;

    // The file names the attachment the workbook has: one attached before
    // goes first (when the simulator refuses, it stays as it was).
    CWorkbookState& wb = module.workbook;
    if (!wb.attachedKdxPath.empty() && (!module.services || !module.services->DetachKdxFile())) return;
    wb.attachedKdxPath.clear();
    if (!attached.empty()) {
        const bool ok = module.services && module.services->AttachKdxFile(attached);
        if (!ok) wb.attachedKdxPath.clear();
    }
}

}  // namespace pulsebook
