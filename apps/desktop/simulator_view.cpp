// The simulator's dock: three tabs over the bench host's state. A tab comes
// to the front when what it shows changes.
#include "apps/desktop/simulator_view.h"

#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "apps/desktop/kdx_highlighter.h"
#include "host/bench/bench_host.h"

namespace pulsebook::desktop {

namespace {

// Lines are not wrapped, so the text keeps its own line structure and scrolls sideways.
QPlainTextEdit* MakeText(QWidget* parent, const QString& placeholder) {
    auto* text = new QPlainTextEdit(parent);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setPlaceholderText(placeholder);
    new CKdxHighlighter(text->document());
    return text;
}

}  // namespace

// The order of the addTab calls fixes the indexes that Refresh and AddFired select by number: 0
// applied, 1 attached, 2 fired. Moving a tab means changing them too.
CSimulatorView::CSimulatorView(QWidget* parent) : QWidget(parent) {
    tabs_ = new QTabWidget(this);
    applied_ = MakeText(tabs_, tr("No testbench applied. Press Apply in the Stimulus panel."));
    applied_->setObjectName("appliedTestbench");
    tabs_->addTab(applied_, tr("Applied testbench"));

    auto* attached = new QWidget(tabs_);
    auto* attachedLayout = new QVBoxLayout(attached);
    attachedLayout->setContentsMargins(0, 0, 0, 0);
    attachedPath_ = new QLabel(tr("No KDX file attached."), attached);
    attachedPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    attachedText_ = MakeText(attached, QString());
    attachedLayout->addWidget(attachedPath_);
    attachedLayout->addWidget(attachedText_, 1);
    tabs_->addTab(attached, tr("Attached KDX file"));

    auto* fired = new QSplitter(Qt::Vertical, tabs_);
    fired_ = new QListWidget(fired);
    fired_->setObjectName("firedList");
    firedText_ = MakeText(fired, tr("Fire an Asynch row: what it appends shows here."));
    fired->setStretchFactor(0, 1);
    fired->setStretchFactor(1, 2);
    tabs_->addTab(fired, tr("Fired"));
    // Row n of the list belongs to firedTexts_[n]. Qt reports -1 when no row is current, which the
    // check turns away before the cast.
    connect(fired_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && static_cast<size_t>(row) < firedTexts_.size())
            firedText_->setPlainText(firedTexts_[static_cast<size_t>(row)]);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
}

// Each part is compared with what was last shown, so a call that changes nothing keeps the user's
// tab and scroll position. If both parts change at once, the attached file's tab ends up in front,
// being handled last.
void CSimulatorView::Refresh(const CBenchHost& host) {
    const QString buffer = host.AttachedBuffer() ? QString::fromStdString(*host.AttachedBuffer()) : QString();
    if (buffer != shownBuffer_) {
        shownBuffer_ = buffer;
        applied_->setPlainText(buffer);
        if (!buffer.isEmpty()) tabs_->setCurrentIndex(0);
    }
    const QString file = host.AttachedFile() ? QString::fromStdString(*host.AttachedFile()) : QString();
    if (file != shownFile_) {
        shownFile_ = file;
        attachedPath_->setText(file.isEmpty() ? tr("No KDX file attached.") : file);
        QString text;
        QFile f(file);
        // Reads at most 4 << 20 = 4,194,304 bytes, so a longer file shows its beginning. If the
        // file cannot be opened, its path is still shown, above an empty text.
        if (!file.isEmpty() && f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.read(4 << 20));
        attachedText_->setPlainText(text);
        if (!file.isEmpty()) tabs_->setCurrentIndex(1);
    }
}

void CSimulatorView::AddFired(const QDateTime& when, const QString& text) {
    // Stored before the row is added and selected, because setCurrentRow triggers the handler that
    // reads it.
    firedTexts_.push_back(text);
    // The line the testbench reports when it runs says best what it does.
    QString summary;
    for (const QString& line : text.split('\n')) {
        const QString t = line.trimmed();
        if (t.startsWith("report \"") && t.endsWith("\";")) {
            // Drops the 8 characters of `report "` and the 2 of `";`, then undoubles the quotes:
            // `report "say ""hi""";` has 20 characters, the middle 10 are `say ""hi""`, and the
            // summary is `say "hi"`.
            summary = t.mid(8, t.size() - 10).replace("\"\"", "\"");
            break;
        }
        // The first non-blank line stands in until a report line is found, which then replaces it.
        if (summary.isEmpty() && !t.isEmpty()) summary = t;
    }
    fired_->addItem(when.toString("HH:mm:ss.zzz") + "  " + summary);
    fired_->setCurrentRow(fired_->count() - 1);
    tabs_->setCurrentIndex(2);
}

}  // namespace pulsebook::desktop
