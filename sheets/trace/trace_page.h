#pragma once
// CRegTracePage: the "Register Trace" tab, the output twin of the Register
// Injection tab. Each row makes the simulator write the values of a register
// (an SFR, a data address or a program variable) into a trace file: on every
// access ("Demand") or when the program counter reaches a value ("PC = ").
//
// Columns: Label, Reg / Var, Trigger, PC Value, Width, Trace Filename,
// Format, Comments. What it shares with the Register Injection page lives in
// CRegisterPage; here are its trigger rules (over the trace registers), its
// section and its generator. Several rows may trace one register, and the
// trace file may be one that does not exist yet.
#include <string>
#include <string_view>

#include "sheets/register/register_page.h"
#include "sheets/trace/trace_kdx.h"

namespace pulsebook {

class CRegTracePage : public CRegisterPage {
public:
    static constexpr int kDialogId = 1109;
    static constexpr int kGridId = 531;
    static constexpr int kHelpTopic = 1306;
    enum Column : int { kColFormat = 6, kColComment = 7, kColumnCount = 8 };

    CRegTracePage(const CSignalCatalog& catalog, const CPageServices& services, const CPageTable& pages);

    // ---- page contract
    bool GenerateKDX(CTextWriter& out, int level) override;
    std::vector<CFinding> Findings() const override;
    std::vector<CProcessName> ProcessNames() const override;
    bool SaveSection(CTextWriter& out) override;
    bool LoadSection(CLineReader& in, SectionLayout layout) override;

    // The used rows as they stand; with facts, also what generating needs.
    CTraceSnapshot Snapshot(bool withFacts) const;

private:
    void DefineColumns() override;
    void PrepareTriggerEditor(CGrid& grid, int row, const std::string& reg) override;
    std::string TriggerList(std::string_view reg) const override;
    void CorrectTrigger(int row, const std::string& reg, const std::string& trigger) override;
    long TriggerCodeOf(std::string_view trigger) const override;
    bool IsSharedVariable(std::string_view reg) const override;
};

}  // namespace pulsebook
