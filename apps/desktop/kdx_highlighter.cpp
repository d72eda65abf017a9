// KDX colouring: one pass of regular expressions per line; a comment ("//" to
// the end of the line) is coloured last and wins over the rest.
#include "apps/desktop/kdx_highlighter.h"

#include <QStringList>

#include "host/bench/bench_host.h"

namespace pulsebook::desktop {

// Builds a list of pattern and format pairs once and applies it whenever Qt hands over a line of
// text. highlightBlock runs the rules in the order they were pushed, so a later match repaints an
// earlier one: a reserved word inside quotes ends in the literal colour. No state passes from one
// line to the next.
CKdxHighlighter::CKdxHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    QTextCharFormat keyword;
    keyword.setForeground(QColor(0x00, 0x33, 0x99));
    keyword.setFontWeight(QFont::Bold);
    QStringList words;
    for (const std::string& w : DefaultKdxReservedWords())
        words << QRegularExpression::escape(QString::fromStdString(w));
    rules_.push_back(
        {QRegularExpression("\\b(" + words.join('|') + ")\\b", QRegularExpression::CaseInsensitiveOption), keyword});
    QTextCharFormat number;
    number.setForeground(QColor(0x80, 0x00, 0x80));
    // The based form stands first because alternatives are tried from left to right: in 8#FF# it
    // takes all five characters, while the plain form would stop after the 8.
    rules_.push_back({QRegularExpression("\\b\\d+#[0-9A-Fa-f_]+#|\\b\\d+\\b"), number});
    QTextCharFormat literal;
    literal.setForeground(QColor(0x99, 0x33, 0x00));
    rules_.push_back({QRegularExpression("'[01xXzZ]'|\"[^\"]*\""), literal});
    comment_.setForeground(QColor(0x30, 0x80, 0x30));
    comment_.setFontItalic(true);
}

void CKdxHighlighter::highlightBlock(const QString& text) {
    for (const CRule& rule : rules_) {
        auto it = rule.pattern.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), rule.format);
        }
    }
    // indexOf gives -1 when the line has no comment. In "x //y" it gives 2, and 5 - 2 colours the
    // last three characters.
    const int comment = static_cast<int>(text.indexOf("//"));
    if (comment >= 0) setFormat(comment, static_cast<int>(text.size()) - comment, comment_);
}

}  // namespace pulsebook::desktop
