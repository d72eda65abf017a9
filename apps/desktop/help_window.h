#pragma once
// CHelpWindow: the user guide, one page per help topic, read from the help
// folder (docs/help): a topic's page is the Markdown file whose name starts
// with the topic number ("1301-pin-register-actions.md"). The list on the
// left names every page by its first heading.
#include <QWidget>
#include <map>

class QListWidget;
class QTextBrowser;

namespace pulsebook::desktop {

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(const QString& folder, QWidget* parent = nullptr);

    // Shows the page of a topic; a topic without a page shows the contents page.
    void ShowTopic(int topic);
    int CurrentTopic() const { return current_; }
    QString CurrentTitle() const;
    QTextBrowser* Browser() const { return browser_; }
    // The pages found: topic -> file.
    const std::map<int, QString>& Pages() const { return pages_; }
    static QString TitleOf(const QString& file);
    // The pages of a help folder: topic -> file.
    static std::map<int, QString> FindPages(const QString& folder);

private:
    QString folder_;
    std::map<int, QString> pages_;
    QListWidget* list_;
    QTextBrowser* browser_;
    int current_ = 0;
};

}  // namespace pulsebook::desktop
