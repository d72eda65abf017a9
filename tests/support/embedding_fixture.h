#pragma once
// What the fixtures that embed the real component share: the bench embedding
// with a page factory of the fixture's choosing, and the component as a test
// holds it.
#include <memory>
#include <utility>

#include "component/pulsebook_dlg.h"
#include "host/bench/bench_embedding.h"
#include "platform/ui/headless_ui.h"

namespace pulsebook::test {

// The component as a test holds it: the embedding owns it; `->` reaches it,
// and reset() lets the host go of it there and then.
class CComponentRef {
public:
    explicit CComponentRef(CBenchEmbedding& embedding) : embedding_(embedding) {}
    CPulsebookDlg* get() const { return embedding_.As<CPulsebookDlg>(); }
    CPulsebookDlg* operator->() const { return get(); }
    CPulsebookDlg& operator*() const { return *get(); }
    void reset() { embedding_.Release(); }

private:
    CBenchEmbedding& embedding_;
};

// The component made with `pages` on a bench host set up by `options`, not yet
// embedded: the pages are made while it embeds and usually fill members of the
// derived fixture, so its constructor calls embedding.Embed() once they exist.
class CEmbeddingFixture {
public:
    CModule& Module() { return component->Module(); }
    CWorkbookDlg& Dialog() { return component->Dialog(); }

    CBenchEmbedding embedding;
    CHeadlessUi& ui = embedding.Ui();
    std::shared_ptr<CBenchHost> host = embedding.HostPtr();
    CComponentRef component{embedding};

protected:
    CEmbeddingFixture(CBenchEmbeddingOptions options, PageFactory pages)
        : embedding(NotEmbedded(std::move(options)), [&pages](IUiServices& services) -> ObjectPtr {
              return CPulsebookDlg::Create(services, std::move(pages));
          }) {}

private:
    static CBenchEmbeddingOptions NotEmbedded(CBenchEmbeddingOptions options) {
        options.embed = false;
        return options;
    }
};

}  // namespace pulsebook::test
