#pragma once
// CKdxHighlighter: simple colouring of KDX text: keywords, comments, strings,
// bit and number literals.
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <vector>

namespace pulsebook::desktop {

class CKdxHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit CKdxHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    struct CRule {
        QRegularExpression pattern;
        QTextCharFormat format;
    };
    std::vector<CRule> rules_;
    QTextCharFormat comment_;
};

}  // namespace pulsebook::desktop
