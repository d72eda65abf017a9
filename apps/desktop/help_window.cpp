// The help window: finds the topic pages in the help folder, lists them by
// title and shows one in a text browser, which follows the links between
// pages itself (they are relative Markdown file names).
#include "apps/desktop/help_window.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>

namespace pulsebook::desktop {

namespace {
// ShowTopic falls back to this topic when the requested one has no page.
constexpr int kContentsTopic = 1300;
}

// Takes the first line that starts with "# " once trimmed, so "## Keys" is passed over. A file
// that cannot be opened or has no such line gives its base name instead.
QString CHelpWindow::TitleOf(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return QFileInfo(file).baseName();
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith("# ")) return line.mid(2).trimmed();
    }
    return QFileInfo(file).baseName();
}

std::map<int, QString> CHelpWindow::FindPages(const QString& folder) {
    std::map<int, QString> pages;
    for (const QFileInfo& info : QDir(folder).entryInfoList({"*.md"}, QDir::Files, QDir::Name)) {
        bool ok = false;
        // The text before the first dash must be a whole number: "1301-pin-register-actions.md"
        // gives 1301, while "readme.md" has no dash, fails to convert and is skipped.
        const int topic = info.fileName().section('-', 0, 0).toInt(&ok);
        // If two files share a number, the later one in name order replaces the earlier.
        if (ok) pages[topic] = info.absoluteFilePath();
    }
    return pages;
}

CHelpWindow::CHelpWindow(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(folder), pages_(FindPages(folder)) {
    setWindowTitle(tr("Pulsebook Help"));
    setObjectName("helpWindow");
    auto* splitter = new QSplitter(this);
    list_ = new QListWidget(splitter);
    browser_ = new QTextBrowser(splitter);
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(true);
    for (const auto& [topic, file] : pages_) {
        auto* item = new QListWidgetItem(TitleOf(file), list_);
        // Each row carries its topic number, so the click handler and ShowTopic need not rely on
        // row positions.
        item->setData(Qt::UserRole, topic);
    }
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 600});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ShowTopic(item->data(Qt::UserRole).toInt()); });
    // Links followed inside the browser bypass ShowTopic, so the new URL is mapped back to its
    // topic here. A URL that matches no page leaves current_ unchanged.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        for (const auto& [topic, file] : pages_)
            if (QUrl::fromLocalFile(file) == url) current_ = topic;
    });
    resize(820, 600);
}

void CHelpWindow::ShowTopic(int topic) {
    auto it = pages_.find(topic);
    if (it == pages_.end()) it = pages_.find(kContentsTopic);
    if (it == pages_.end()) {
        browser_->setPlainText(tr("No help page for topic %1 in %2.").arg(topic).arg(folder_));
        current_ = 0;
        return;
    }
    // Uses the key found, not the argument: after a fallback current_ is 1300.
    current_ = it->first;
    browser_->setSource(QUrl::fromLocalFile(it->second), QTextDocument::MarkdownResource);
    // Selecting a row in code does not emit itemClicked, so this does not call ShowTopic again.
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(Qt::UserRole).toInt() == current_) list_->setCurrentRow(i);
}

// Reads the title from the file on each call; empty when current_ has no page.
QString CHelpWindow::CurrentTitle() const {
    auto it = pages_.find(current_);
    return it == pages_.end() ? QString() : TitleOf(it->second);
}

}  // namespace pulsebook::desktop
