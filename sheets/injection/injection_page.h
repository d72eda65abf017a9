#pragma once
// CRegInjectionPage: the "Register Injection" tab. Each row feeds the values
// of a data file into a register (an SFR, a data address or a program
// variable) while the program runs: on every access ("Demand"), when the
// program counter reaches a value ("PC = "), or as packets of a packet file
// handed to a message register ("Message"). Wrap starts the file over at its end.
//
// Columns: Label, Reg / Var, Trigger, PC Value, Width, Data Filename, Wrap,
// Format, Comments. What it shares with the Register Trace page lives in
// CRegisterPage; here are its trigger rules (with message registers and the
// packet format), its register conflict, its section and its generator.
//
// The seeds of message-based processes come from a pseudo-random sequence
// seeded with the time the page was made (the header clock: the UI's clock,
// or SOURCE_DATE_EPOCH when set), or from a source a test gives it.
#include <string>
#include <string_view>

#include "sheets/injection/injection_kdx.h"
#include "sheets/register/register_page.h"

namespace pulsebook {

class CRegInjectionPage : public CRegisterPage {
public:
    static constexpr int kDialogId = 1108;
    static constexpr int kGridId = 506;
    static constexpr int kHelpTopic = 1305;
    enum Column : int { kColWrap = 6, kColFormat = 7, kColComment = 8, kColumnCount = 9 };

    CRegInjectionPage(const CSignalCatalog& catalog, const CPageServices& services, const CPageTable& pages);

    // ---- page contract
    bool GenerateKDX(CTextWriter& out, int level) override;
    std::vector<CFinding> Findings() const override;
    std::vector<CProcessName> ProcessNames() const override;
    bool SaveSection(CTextWriter& out) override;
    bool LoadSection(CLineReader& in, SectionLayout layout) override;

    // ---- the page's own operations
    // True when another used row, whose file is set, injects `reg` and either
    // is no "PC = " row or has the PC value of `row`: several rows may inject
    // one register only at different PC values.
    bool RegisterInUse(const std::string& reg, int row) const;
    // The key of a row injecting `reg` with `trigger` (and `pc`, for "PC = ") in the index of such rows.
    static std::string InjectionKeyOf(std::string_view reg, std::string_view trigger, std::string_view pc);
    // The source of the seeds; null gives back the page's own sequence.
    void SetRandomSource(IRandomSource* source) { random_ = source ? source : &ownRandom_; }
    // The used rows as they stand; with facts, also what generating needs.
    CInjectionSnapshot Snapshot(bool withFacts) const;

    // The message a "Demand" row on a message register gets when an older
    // workbook is read.
    static std::string MigrationMessage(std::string_view reg);

private:
    void DefineColumns() override;
    void FillNewRow(int row) override;
    void PrepareTriggerEditor(CGrid& grid, int row, const std::string& reg) override;
    std::string TriggerList(std::string_view reg) const override;
    bool PrepareOwnEditor(CGrid& grid, int row, int col, const std::string& reg) override;
    void CorrectTrigger(int row, const std::string& reg, const std::string& trigger) override;
    long TriggerCodeOf(std::string_view trigger) const override;
    bool RowConflicts(int row) override;
    bool IsSharedVariable(std::string_view reg) const override;
    bool TakesMessages() const override { return true; }
    CCellVerdict OwnCellRule(int row, int col, std::string_view text) const override;

    void SetFormatList(const char* list);

    CPseudoRandom ownRandom_;
    IRandomSource* random_;
    // The rows that inject each register, by register and, for "PC = " rows,
    // PC value (rows whose file is set only); and the rows that name a
    // register without any file, which the check reads for itself.
    CRowKeyIndex injected_;
    CRowKeyIndex withoutFile_;
};

}  // namespace pulsebook
