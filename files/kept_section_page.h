#pragma once
// Stands in for a page this build does not have, so that a workbook written by
// a build that has it keeps that page's section through load and save: the
// section's lines are kept as read and written back unchanged (with none kept,
// the section is written as the page writes it when it has no rows). It takes
// part in nothing else (no tab, no data, no generation).
#include <string>

#include "core/page.h"

namespace pulsebook {

class CKeptSectionPage : public IStimPage {
public:
    explicit CKeptSectionPage(PageId id) : id_(id) {}

    PageId Id() const override { return id_; }
    std::string Caption() const override { return {}; }
    int HelpTopic() const override { return 0; }
    bool Create() override { return true; }
    void ClearPage() override { kept_.clear(); }
    bool HasData() const override { return false; }
    void DeleteRow() override {}
    bool SaveSection(CTextWriter& out) override;
    // Keeps the section only in the current layout, which a later save can
    // write back as it is; a missing section keeps what was kept.
    bool LoadSection(CLineReader& in, SectionLayout layout) override;

private:
    PageId id_;
    std::string kept_;  // the section's lines, each ended by "\n"; empty: none
};

}  // namespace pulsebook
