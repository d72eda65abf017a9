#pragma once
// The page contract: what every page of the workbook offers, who calls it, in
// which order, and what a page may call back meanwhile.
//
// ----------------------------------------------------------------- lifecycle
// Everything runs on the one user-interface thread; no call below overlaps
// another, except where a page's own handler runs a command (noted below).
//
//  1. Construction (the page factory, from CWorkbookDlg::CreatePages, in the
//     order of kFileOrder). The page lays out its window and controls; it
//     makes no host call and reads no signal list yet.
//  2. SetSignalSource(controller): the stimulus controller the page keeps for
//     its own host calls. The Asynch page is given it before Create (its
//     ClearPage reads the host's names); the synchronous pages after a
//     successful Create; the Clock page never. A page without one falls back
//     on the catalog's controller.
//  3. Create(): builds the sheets (BuildSheet), installs the tool tips and
//     clears the page. False: the dialog drops every page and shows none.
//     Before Create succeeds, HasData is false and GenerateKDX writes nothing.
//  4. Then, in any order and any number of times, each from the dialog or
//     the component:
//     - ClearPage()                 New, host open commands, device change, Exit;
//     - LoadSection(reader, layout) Load: called once per workbook file, in
//                                   kFileOrder, only with a layout this page
//                                   has (the workbook file's format table
//                                   chooses it); the page searches its section
//                                   from the reader's position and leaves the
//                                   reader after it, or where it was when the
//                                   section is missing. It does not clear the
//                                   page unless it found its section;
//     - user edits                  through the grids' user API and the
//                                   controls' events (the page's own rules);
//     - GenerateKDX(out, level)     Apply and Generate KDX file, in
//                                   kSyncPageOrder; CollectCodeLabels and
//                                   CollectDataSymbols just before, for the
//                                   configuration unit;
//     - SaveSection(out)            Save, in kFileOrder;
//     - HasData()                   before New, Exit, Apply and the device
//                                   prompt; must be cheap and change nothing;
//     - DeleteRow()                 the "Delete Row" button, on the current page;
//     - InsertRow()                 Insert Row (Ctrl+Insert, the grid's context
//                                   menu, the Edit menu): an empty row above the
//                                   current one, which becomes current; false
//                                   where the page has no such row;
//     - SetEnabled(flag)            attach (false) and detach (true) of a KDX
//                                   file; setting the state a page has does
//                                   nothing;
//     - RefreshNames()              after the host reported new program symbols;
//     - HideToolTips()              the tab is left or the dialog closes;
//     - IsLabelUsed(label, row)     another page's label check (see labels.h);
//     - Findings(), ProcessNames(), DrivenSignals()
//                                   a check of the loaded workbook (see
//                                   core/finding.h); they change nothing.
//  5. Destruction (the dialog, in creation order reversed): the page lets go
//     of its grids' events first, so no handler runs on a half-destroyed page.
//
// Call-backs a page may make meanwhile: the catalog and the host's controller
// (signal lookups, names, AppendKDX for a fire) at any time; message boxes and
// file dialogs from its handlers of user actions and from LoadSection; the
// component's services (signal picker, "Advanced..." focus, project
// directory) from its handlers. A handler may run a dialog command (Escape
// sends "Exit"), which can clear or destroy the page: after such a call the
// handler touches nothing of its own (the sheet layer checks that for it).
// No page calls another page directly; label checks across pages go through
// the module (IsLabelUsedElsewhere).
//
// Only the operations a page has are overridden; the defaults say "nothing here".
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/finding.h"
#include "core/text_io.h"
#include "platform/ui/controls.h"

namespace pulsebook {

class IStimCtrl;

enum class PageId { Asynch = 0, PinReg, Advanced, Clock, Injection, Trace };
inline constexpr int kPageCount = 6;

// The generators' and files' fixed order of the synchronous pages.
inline constexpr PageId kSyncPageOrder[] = {PageId::PinReg, PageId::Advanced, PageId::Clock, PageId::Injection,
                                            PageId::Trace};
// All pages, the synchronous ones first: the order of the workbook file's
// sections, of page creation, of clearing and of the "has content" question.
inline constexpr PageId kFileOrder[] = {PageId::PinReg,    PageId::Advanced, PageId::Clock,
                                        PageId::Injection, PageId::Trace,    PageId::Asynch};

// The layouts a page's workbook section has had. The workbook file's format
// table (files/workbook_file.h) says which one a file of a given format
// version holds; a page reads the layout it is given and never looks at the
// version text itself. Each page names its layouts after what they hold.
enum class SectionLayout : uint8_t {
    // Pin / Register Actions
    PinRegWithoutRepeat,   // unit, titles, rows: the table runs once
    PinRegWithoutRestart,  // a repeat line, but no restart index
    PinRegCurrent,
    // Advanced Pin / Register
    AdvancedStimulus,  // the older "## STIMULUS" section of timed actions
    AdvancedCurrent,
    // Clock Stimulus (one layout: its section never changed)
    ClockCurrent,
    // Register Injection
    InjectionTriggerLine,      // register, file, format, wrap, one trigger line
    InjectionDemandOnMessage,  // seven lines; "Demand" on a message register migrates
    InjectionWithoutWidth,     // seven lines, codes as today
    InjectionCurrent,
    // Register Trace
    TraceTriggerLine,   // register, file, format, one trigger line
    TraceWithoutWidth,  // six lines
    TraceCurrent,
    // Asynch
    AsynchCurrent,
};

using LabelSet = std::set<std::string>;  // byte-wise ascending, no duplicates

class IStimPage {
public:
    virtual ~IStimPage() = default;

    // ---- identity (fixed at construction)
    virtual PageId Id() const = 0;
    // The page's window (a child dialog shown in the tab's display area), for
    // focus and keyboard navigation; null for a page without one.
    virtual CDialogModel* Window() { return nullptr; }
    virtual std::string Caption() const = 0;
    virtual int HelpTopic() const = 0;

    // ---- life
    virtual void SetSignalSource(const std::shared_ptr<IStimCtrl>& /*stimCtrl*/) {}
    virtual bool Create() = 0;

    // ---- the workbook's commands
    virtual void ClearPage() = 0;
    virtual bool HasData() const = 0;
    virtual void DeleteRow() = 0;
    virtual bool InsertRow() { return false; }
    // Sort by Time: the rows in the order of their times, rows of one time in
    // the order they had, rows without a time last; false where the page's
    // rows have no time.
    virtual bool SortRowsByTime() { return false; }
    virtual void HideToolTips() {}
    virtual void SetEnabled(bool /*enabled*/) {}
    virtual void RefreshNames() {}
    // Undo or redo set the page's cells back: the page reads what it keeps
    // beside them (indexes, lists, tips, a row's open file) from the cells
    // again. It writes no cell; its one message is a file it cannot open again.
    virtual void ContentRestored() {}

    // ---- generation: appends the page's processes at `level`; false (and
    // nothing written) when the page is not ready.
    virtual bool GenerateKDX(CTextWriter& /*out*/, int /*level*/) { return false; }
    virtual void CollectCodeLabels(LabelSet& /*labels*/) {}
    virtual void CollectDataSymbols(LabelSet& /*symbols*/) {}

    // ---- the workbook file
    virtual bool SaveSection(CTextWriter& out) = 0;
    // True when the section was found and read (wholly or up to a truncation).
    virtual bool LoadSection(CLineReader& in, SectionLayout layout) = 0;

    // ---- labels: true when a row other than `row` holds `label`.
    virtual bool IsLabelUsed(const std::string& /*label*/, int /*row*/) const { return false; }
    // The grid row that holds `label`, `row` not counted; -1 for none. Its data
    // rows count from 1 in messages: the row minus the header rows, plus one.
    virtual int LabelRow(const std::string& /*label*/, int /*row*/) const { return -1; }
    virtual int HeaderRows() const { return 1; }

    // ---- the check: what the page would let pass without a word (signals
    // the device does not have, rows the testbench leaves out, loops in which
    // simulated time never advances, ...), in sheet order; and the names its
    // processes will take in the testbench, without advancing any counter, so
    // that the workbook can tell two pages that give one name. Read only.
    virtual std::vector<CFinding> Findings() const { return {}; }
    virtual std::vector<CProcessName> ProcessNames() const { return {}; }
    // The signals the page's processes drive, each with the row or column
    // that makes its process.
    virtual std::vector<CDrivenSignal> DrivenSignals() const { return {}; }
};

}  // namespace pulsebook
