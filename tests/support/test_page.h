#pragma once
// A small stand-in page for tests of the component, the testbench frame and
// the workbook file: rows of text, a section keyword, labels and symbols to
// report, findings to tell, and a log of the contract calls it received.
#include <set>
#include <string>
#include <vector>

#include "core/module.h"
#include "core/page.h"

namespace pulsebook::test {

class CTestPage : public IStimPage {
public:
    CTestPage(PageId id, std::string keyword) : id_(id), keyword_(std::move(keyword)) {}

    PageId Id() const override { return id_; }
    // A window with two edit boxes, so that focus can enter and leave the page.
    CDialogModel* Window() override {
        if (!window_) {
            window_ = std::make_unique<CDialogModel>(2000 + static_cast<int>(id_), Caption());
            window_->Add<CEditBox>(10);
            window_->Add<CEditBox>(11);
        }
        return window_.get();
    }
    std::string Caption() const override { return "Test " + keyword_; }
    int HelpTopic() const override { return 1400 + static_cast<int>(id_); }
    bool Create() override {
        calls.push_back("Create");
        return !failCreate;
    }
    void ClearPage() override {
        calls.push_back("ClearPage");
        rows.clear();
    }
    bool HasData() const override { return !rows.empty(); }
    void DeleteRow() override {
        calls.push_back("DeleteRow");
        if (!rows.empty()) rows.pop_back();
    }
    void HideToolTips() override { calls.push_back("HideToolTips"); }
    void SetEnabled(bool e) override {
        enabled = e;
        calls.push_back(e ? "SetEnabled(1)" : "SetEnabled(0)");
    }
    void RefreshNames() override { calls.push_back("RefreshNames"); }
    bool GenerateKDX(CTextWriter& out, int level) override {
        if (rows.empty()) return false;
        out.Line(level, "process " + keyword_ + " is");
        for (const auto& r : rows) out.Line(level + 1, r + ";");
        out.Line(level, "end process " + keyword_ + ";");
        return true;
    }
    void CollectCodeLabels(LabelSet& s) override { s.insert(labels.begin(), labels.end()); }
    void CollectDataSymbols(LabelSet& s) override { s.insert(symbols.begin(), symbols.end()); }
    bool SaveSection(CTextWriter& out) override {
        out.Line("## " + keyword_);
        for (const auto& r : rows) {
            out.Line(r);
            out.Line("--");
        }
        out.Line("&");
        return true;
    }
    bool LoadSection(CLineReader& in, SectionLayout layout) override {
        loadedLayouts.push_back(layout);
        calls.push_back("LoadSection");
        // A section that is not there leaves the reader where it was.
        const size_t start = in.Position();
        std::string line;
        while (in.ReadNonEmptyLine(line))
            if (line == "## " + keyword_) break;
        if (line != "## " + keyword_) {
            in.Seek(start);
            return false;
        }
        while (in.ReadNonEmptyLine(line) && line != "&")
            if (line != "--") rows.push_back(line);
        return true;
    }
    // A label another page asks about is taken when it is one of `usedLabels`.
    bool IsLabelUsed(const std::string& label, int /*row*/) const override { return usedLabels.count(label) != 0; }
    std::vector<CFinding> Findings() const override { return findings; }
    std::vector<CProcessName> ProcessNames() const override { return processNames; }
    std::vector<CDrivenSignal> DrivenSignals() const override { return drivenSignals; }
    void SetSignalSource(const std::shared_ptr<IStimCtrl>& c) override {
        calls.push_back("SetSignalSource");
        stimCtrl = c;
    }

    std::vector<std::string> rows;
    std::vector<std::string> labels, symbols;
    std::set<std::string> usedLabels;
    std::vector<CFinding> findings;  // what the check is told, as given
    std::vector<CProcessName> processNames;
    std::vector<CDrivenSignal> drivenSignals;
    std::vector<std::string> calls;
    std::vector<SectionLayout> loadedLayouts;
    std::shared_ptr<IStimCtrl> stimCtrl;
    bool enabled = true;
    bool failCreate = false;

private:
    std::unique_ptr<CDialogModel> window_;
    PageId id_;
    std::string keyword_;
};

// The section keywords the real pages use, for stand-ins of each.
const char* KeywordOf(PageId id);

}  // namespace pulsebook::test
