// The bench embedding brings a component up as the IDE does and lets go of it
// unattended, speaking to it only through the host interfaces: a stand-in
// component records what it was told, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/bench/bench_embedding.h"
#include "platform/text.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

// A component that logs every host call into a log that outlives it.
class CStandIn : public IKDXBuilderDlg, public IPanelControl {
public:
    // Keeps a reference to the caller's log and a pointer to the services, owning neither.
    // Construction writes no entry, so an empty log does not by itself show that no component
    // exists; the destructor's "destroyed" entry gives that away.
    CStandIn(std::vector<std::string>& log, IUiServices& services) : ui(&services), log_(log) {}
    ~CStandIn() override { log_.push_back("destroyed"); }

    // A null controller gets an entry of its own, so a test that compares the whole log fails if
    // the embedding passes none.
    Status Initialize(const ObjectPtr&, const std::shared_ptr<IStimCtrl>& stimCtrl) override {
        log_.push_back(stimCtrl ? "Initialize" : "Initialize without controller");
        controller = stimCtrl;
        return Status::Ok;
    }
    Status Close() override { return Status::Ok; }
    Status SetCloseCallback(const std::shared_ptr<ICallback>&) override { return Status::Ok; }
    Status SetWorkbookMode(unsigned) override { return Status::NotImplemented; }
    Status SetWorkbookModeParam(unsigned, const ObjectPtr&) override { return Status::Ok; }

    Status GetTitle(std::u16string& title) override {
        title = u"Stand-in";
        return Status::Ok;
    }
    // The host arrives as a plain object pointer, so the entry also records whether it can be
    // queried for IHostServices. Plain "AttachHost" in an expected log therefore checks both the
    // call and the object passed.
    Status AttachHost(const ObjectPtr& host) override {
        log_.push_back(Query<IHostServices>(host) ? "AttachHost" : "AttachHost without services");
        return Status::Ok;
    }
    Status OnDeviceChanged(unsigned) override {
        log_.push_back("OnDeviceChanged");
        return Status::Ok;
    }
    Status DetachHost() override {
        log_.push_back("DetachHost");
        return Status::Ok;
    }
    Status Reserved5() override { return Status::Ok; }

    IUiServices* ui;                        // the services it was made with
    std::shared_ptr<IStimCtrl> controller;  // the one it was initialized with

protected:
    std::vector<std::string>& log_;
};

// The same, also told when no one is there to answer.
class CUnattendedStandIn : public CStandIn, public IUnattendedClose {
public:
    using CStandIn::CStandIn;
    // Sharing the base's log is what lets a test see that this call comes before DetachHost.
    Status DontAskOnClose() override {
        log_.push_back("DontAskOnClose");
        return Status::Ok;
    }
};

template <class T>
ComponentFactory StandIn(std::vector<std::string>& log) {
    return [&log](IUiServices& ui) -> ObjectPtr { return std::make_shared<T>(log, ui); };
}

using Log = std::vector<std::string>;

TEST(BenchEmbedding, BringsUpInTheIdesOrderAndLetsGoUnattended) {
    Log log;
    {
        CBenchEmbedding e({.device = test::DemoDevice()}, StandIn<CUnattendedStandIn>(log));
        EXPECT_EQ(log, (Log{"AttachHost", "OnDeviceChanged", "Initialize"}));
        ASSERT_NE(e.As<CStandIn>(), nullptr);
        EXPECT_EQ(e.As<CStandIn>()->ui, &e.Ui()) << "the component holds the embedding's own UI services";
        EXPECT_EQ(e.As<IHostEventSink>(), nullptr) << "an interface the component lacks";
    }
    EXPECT_EQ(log, (Log{"AttachHost", "OnDeviceChanged", "Initialize", "DontAskOnClose", "DetachHost", "destroyed"}));
}

TEST(BenchEmbedding, ReleaseLetsGoOnceAndAComponentWithoutTheUnattendedCloseIsStillDetached) {
    Log log;
    CBenchEmbedding e({.device = test::DemoDevice()}, StandIn<CStandIn>(log));
    // Drops the three bring-up entries, so what follows holds only what Release causes: two
    // entries, and still two after the second call.
    log.clear();
    e.Release();
    EXPECT_EQ(log, (Log{"DetachHost", "destroyed"}));
    EXPECT_EQ(e.As<CStandIn>(), nullptr);
    e.Release();
    EXPECT_EQ(log.size(), 2u) << "a second release does nothing";
}

TEST(BenchEmbedding, ACreatedComponentIsEmbeddedOnlyWhenAskedAndDetachedOnlyThen) {
    Log log;
    {
        CBenchEmbedding e({.device = test::DemoDevice(), .embed = false}, StandIn<CUnattendedStandIn>(log));
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (Log{"destroyed"})) << "never embedded: nothing to detach";

    log.clear();
    CBenchEmbedding e({.device = test::DemoDevice(), .embed = false}, StandIn<CUnattendedStandIn>(log));
    EXPECT_EQ(e.Embed(), Status::Ok);
    e.Release();
    EXPECT_EQ(log, (Log{"AttachHost", "OnDeviceChanged", "Initialize", "DontAskOnClose", "DetachHost", "destroyed"}));
}

TEST(BenchEmbedding, OptionsReachTheHostAndTheUiServices) {
    // Declared ahead of both embeddings and so destroyed after them, since their components still
    // write to it on the way out.
    Log log;
    CBenchEmbedding plain({.device = test::DevicePath("demo16")}, StandIn<CStandIn>(log));
    EXPECT_EQ(plain.Host().Device().name, "DEMO16") << "read from the device file";
    EXPECT_FALSE(plain.Host().ProjectFolder());
    EXPECT_EQ(plain.Ui().MessageBox(nullptr, "q", "t", MsgIcon::Question, MsgButtons::YesNo), MsgAnswer::Yes);
    const LocalTime fixed = plain.Ui().Now();

    CBenchEmbedding set(
        {.device = test::DemoDevice(), .projectFolder = "/tmp/project", .answer = MsgAnswer::No, .systemClock = true},
        StandIn<CStandIn>(log));
    EXPECT_EQ(set.Host().ProjectFolder(), "/tmp/project");
    EXPECT_EQ(set.Ui().MessageBox(nullptr, "q", "t", MsgIcon::Question, MsgButtons::YesNo), MsgAnswer::No);
    // Only the years are compared, so the check relies on the test clock's year differing from the
    // machine's.
    EXPECT_NE(set.Ui().Now().year, fixed.year) << "the machine's clock, not the test clock";
    EXPECT_EQ(set.HostPtr().get(), &set.Host());
}

TEST(BenchEmbedding, TheComponentIsInitializedWithTheControllerTheOptionsMake) {
    Log log;
    CBenchEmbedding plain({.device = test::DemoDevice()}, StandIn<CStandIn>(log));
    EXPECT_EQ(plain.As<CStandIn>()->controller, plain.Host().StimCtrl()) << "the bench host's own by default";
    EXPECT_EQ(plain.StimCtrl(), plain.Host().StimCtrl());

    // Another controller, made on the host before the component is.
    std::shared_ptr<CBenchHost> madeOn;
    // Declared before the embedding because the callback fills both variables by reference while
    // the constructor runs.
    std::shared_ptr<IStimCtrl> made;
    CBenchEmbedding other({.device = test::DemoDevice(),
                           .stimCtrl =
                               [&](const std::shared_ptr<CBenchHost>& host) {
                                   madeOn = host;
                                   made = std::make_shared<CBenchStimCtrl>(host);
                                   return made;
                               }},
                          StandIn<CStandIn>(log));
    EXPECT_EQ(madeOn, other.HostPtr());
    EXPECT_EQ(other.As<CStandIn>()->controller, made);
    EXPECT_NE(other.As<CStandIn>()->controller, other.Host().StimCtrl());
    EXPECT_EQ(other.StimCtrl(), made);
}

TEST(BenchEmbedding, AnUnreadableDeviceFileIsThrownBeforeAnyComponentIsMade) {
    Log log;
    test::CScratchDir dir;
    // The text stops after the key's colon, so it is not valid JSON.
    dir.Write("bad.json", "{ \"name\": ");
    EXPECT_THROW(CBenchEmbedding({.device = dir.File("bad.json")}, StandIn<CStandIn>(log)), CDeviceFileError);
    // A component made and then dropped during the throw would have left "destroyed" here.
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace pulsebook
