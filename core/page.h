#pragma once
// The page contract: what every page of the workbook offers and when the
// workbook dialog, the testbench assembly and the workbook file call it.
//
// Pages are created in the order PinReg, Advanced, Clock, Injection, Trace,
// Asynch; the tabs show them in PageId order. Only the operations a page has
// are overridden; the defaults say "nothing here".
#include <memory>
#include <set>
#include <string>

#include "core/text_io.h"
#include "platform/ui/controls.h"

namespace pulsebook {

class IStimCtrl;

enum class PageId { Asynch = 0, PinReg, Advanced, Clock, Injection, Trace };
inline constexpr int kPageCount = 6;

// The generators' and files' fixed order of the synchronous pages.
inline constexpr PageId kSyncPageOrder[] = {PageId::PinReg, PageId::Advanced, PageId::Clock,
                                            PageId::Injection, PageId::Trace};
// All pages, the synchronous ones first: the order of the workbook file's
// sections, of page creation, of clearing and of the "has content" question.
inline constexpr PageId kFileOrder[] = {PageId::PinReg,    PageId::Advanced, PageId::Clock,
                                        PageId::Injection, PageId::Trace,    PageId::Asynch};

using LabelSet = std::set<std::string>;  // byte-wise ascending, no duplicates

class IStimPage {
public:
    virtual ~IStimPage() = default;

    virtual PageId Id() const = 0;
    // The page's window (a child dialog shown in the tab's display area), for
    // focus and keyboard navigation; null for a page without one.
    virtual CDialogModel* Window() { return nullptr; }
    virtual std::string Caption() const = 0;
    virtual int HelpTopic() const = 0;

    // The page keeps the controller for its own host calls.
    virtual void SetSignalSource(const std::shared_ptr<IStimCtrl>& /*stimCtrl*/) {}
    // Window creation: builds the sheet and clears the page. False when it failed.
    virtual bool Create() = 0;

    virtual void ClearPage() = 0;
    virtual bool HasData() const = 0;
    virtual void DeleteRow() = 0;
    virtual void HideToolTips() {}
    virtual void SetEnabled(bool /*enabled*/) {}
    virtual void RefreshNames() {}

    // Appends the page's processes at `level`; false (and nothing written) when not ready.
    virtual bool GenerateKDX(CTextWriter& /*out*/, int /*level*/) { return false; }
    virtual void CollectCodeLabels(LabelSet& /*labels*/) {}
    virtual void CollectDataSymbols(LabelSet& /*symbols*/) {}

    virtual bool SaveSection(CTextWriter& out) = 0;
    // Finds the page's section from the reader's position; `version` is the file's format.
    virtual bool LoadSection(CLineReader& in, const std::string& version) = 0;

    // True when a row other than `row` holds `label`.
    virtual bool IsLabelUsed(const std::string& /*label*/, int /*row*/) const { return false; }
};

}  // namespace pulsebook
