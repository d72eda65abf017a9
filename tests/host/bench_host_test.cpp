// The bench host answers from its device description and records calls.
#include <gtest/gtest.h>

#include "host/bench/bench_host.h"
#include "platform/text.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

// Drains the enumerator one signal at a time into a list. A refused kind gives the single entry
// "<fail>", which keeps it apart from a kind that is accepted but has no signals.
std::vector<std::string> Names(IStimCtrl& ctrl, unsigned kind) {
    std::shared_ptr<IEnumStimSignals> e;
    std::vector<std::string> out;
    if (Failed(ctrl.GetStimNames(kind, e))) return {"<fail>"};
    e->Reset();
    std::shared_ptr<IStimSignal> s;
    unsigned n = 0;
    // The count is tested as well as the status, so a call that succeeds but delivers nothing ends
    // the loop before s is used. For kind 4 the loop body runs twice, for RCREG and SSPBUF.
    while (Succeeded(e->Next(1, s, n)) && n == 1) {
        std::u16string name;
        s->Name(name);
        out.push_back(Narrow(name));
    }
    return out;
}

TEST(BenchHost, AnswersFromTheDescription) {
    auto host = CBenchHost::Create(test::DemoDevice());
    auto ctrl = host->StimCtrl();
    EXPECT_EQ(Names(*ctrl, 4), (std::vector<std::string>{"RCREG", "SSPBUF"}));
    EXPECT_EQ(Names(*ctrl, 99), (std::vector<std::string>{"<fail>"}));

    std::u16string name;
    ASSERT_EQ(ctrl->GetSFRName(0x06, name), Status::Ok);
    EXPECT_EQ(Narrow(name), "PORTB");
    EXPECT_EQ(ctrl->GetSFRName(0x7777, name), Status::Fail);

    unsigned type = 0, width = 0;
    // The field is asked for by its register-qualified name; the bare pin name RB0 is refused
    // below.
    ASSERT_EQ(ctrl->GetSFRFieldType(u"PORTB.RB", type, width), Status::Ok);
    EXPECT_EQ(type, 101u);
    EXPECT_EQ(width, 8u);
    EXPECT_EQ(ctrl->GetSFRFieldType(u"RB0", type, width), Status::Fail);

    int reserved = 0;
    ctrl->IsKDXReservedWord(u"process", reserved);
    EXPECT_EQ(reserved, 1);
    // The variable still holds 1 from "process", so the 0 below shows that a negative answer is
    // written too, not just left unset.
    ctrl->IsKDXReservedWord(u"blink", reserved);
    EXPECT_EQ(reserved, 0);
}

TEST(BenchHost, RecordsCallsAndFailsChosenOnes) {
    auto host = CBenchHost::Create(test::DemoDevice());
    auto ctrl = host->StimCtrl();
    EXPECT_EQ(ctrl->AttachKDXBuf(u"tb"), Status::Ok);
    ASSERT_TRUE(host->AttachedBuffer());
    EXPECT_EQ(*host->AttachedBuffer(), "tb");
    // Failures are chosen by method name. The same switch serves the controller's calls here and
    // the host's own GetDevice below.
    host->SetFailing("AttachKDXBuf", true);
    EXPECT_EQ(ctrl->AttachKDXBuf(u"tb2"), Status::Fail);
    ASSERT_TRUE(host->AttachedBuffer());
    EXPECT_EQ(*host->AttachedBuffer(), "tb");  // a refused buffer replaces nothing
    ctrl->WriteSimMessage(u"hello");
    ctrl->DetachKDXBuf();
    // The refused "tb2" is listed too: a call is recorded whether or not it is made to fail.
    EXPECT_EQ(host->CallsOf("AttachKDXBuf"), (std::vector<std::string>{"tb", "tb2"}));
    EXPECT_EQ(host->SimMessages(), (std::vector<std::string>{"hello"}));
    EXPECT_FALSE(host->AttachedBuffer());

    host->SetFailing("GetDevice", true);
    std::shared_ptr<IDevice> dev;
    EXPECT_EQ(host->GetDevice(dev), Status::Fail);
}

TEST(BenchHost, TellsPanelTitlesAndCloseRequestsAsTheyCome) {
    auto host = CBenchHost::Create(test::DemoDevice());
    std::vector<std::string> log;
    // The callbacks run during the call itself, so one log shows titles and close requests
    // interleaved. PanelTitles and ClosePanelCount keep them apart and cannot show that order.
    host->onPanelTitle = [&](const std::string& title) { log.push_back("title " + title); };
    host->onClosePanel = [&] { log.push_back("close"); };
    host->SetPanelTitle(nullptr, u"[Untitled]");
    host->ClosePanel(nullptr);
    host->SetPanelTitle(nullptr, u"C:\\...\\w.sbs");
    EXPECT_EQ(log, (std::vector<std::string>{"title [Untitled]", "close", "title C:\\...\\w.sbs"}));
    EXPECT_EQ(host->PanelTitles(), (std::vector<std::string>{"[Untitled]", "C:\\...\\w.sbs"}));
    EXPECT_EQ(host->ClosePanelCount(), 1);
}

// The attached text is held once, as the text of the call that attached it:
// forgetting the calls keeps it, a later attach replaces it, a detach drops it.
TEST(BenchHost, AttachedTextOutlivesForgottenCallsUntilDetached) {
    auto host = CBenchHost::Create(test::DemoDevice());
    auto ctrl = host->StimCtrl();
    ctrl->WriteSimMessage(u"before");
    // The non-ASCII letter checks the conversion as well: U+00E4 goes in as UTF-16 and is read
    // back below as the two UTF-8 bytes C3 A4.
    ctrl->AttachKDXBuf(u"one \u00E4");
    ctrl->WriteSimMessage(u"after");
    ASSERT_TRUE(host->AttachedBuffer());
    // Addresses are compared, not texts, to show that no second copy exists. The index is 1
    // because the "before" message is call 0 and the attach follows it.
    EXPECT_EQ(host->AttachedBuffer(), &host->Calls()[1].text);
    host->ClearCalls();
    EXPECT_TRUE(host->Calls().empty());
    // The pointer is fetched again after the clear, since the record it pointed into is gone.
    ASSERT_TRUE(host->AttachedBuffer());
    EXPECT_EQ(*host->AttachedBuffer(), "one \xC3\xA4");
    ctrl->AttachKDXBuf(u"two");
    ASSERT_TRUE(host->AttachedBuffer());
    EXPECT_EQ(*host->AttachedBuffer(), "two");
    host->ClearCalls();
    // The attach record was cleared just before, so the detach has to drop text that no longer
    // belongs to a listed call.
    ctrl->DetachKDXBuf();
    EXPECT_FALSE(host->AttachedBuffer());
    ctrl->AttachKDXBuf(u"three");
    host->ClearCalls();
    // The second clear finds no attach record to take the text from, and must not lose what the
    // first one kept.
    host->ClearCalls();
    ASSERT_TRUE(host->AttachedBuffer());
    EXPECT_EQ(*host->AttachedBuffer(), "three");
}

TEST(BenchHost, ProjectFolderOrNone) {
    auto host = CBenchHost::Create(test::DemoDevice());
    std::shared_ptr<IProject> project;
    ASSERT_EQ(host->GetProject(project), Status::Ok);
    // GetProject succeeds even without a folder; the absence shows only in IsOpen, so a caller has
    // to ask both.
    EXPECT_NE(project->IsOpen(), Status::Ok);
    host->SetProjectFolder("/tmp/proj");
    // Fetched again after the folder is set, so the test does not depend on the earlier project
    // object following the change.
    host->GetProject(project);
    EXPECT_EQ(project->IsOpen(), Status::Ok);
    std::u16string dir;
    project->GetDirectory(dir);
    EXPECT_EQ(Narrow(dir), "/tmp/proj");
}

}  // namespace
}  // namespace pulsebook
