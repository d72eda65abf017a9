#pragma once
// What the desktop app's tests share: the source folder, text conversion, and
// a file dialog answered as a user answers it.
#include <string>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QString>
#include <QtTest>

namespace pulsebook::desktop::test {

inline const QString kSource = PULSEBOOK_SOURCE_DIR;

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// Answers a file dialog as a user does: the file's name, then the dialog's Open or Save button.
inline void ChooseFile(QFileDialog& dialog, const QString& path) {
    dialog.selectFile(path);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QPushButton* go = buttons->button(dialog.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                     : QDialogButtonBox::Open);
    QVERIFY(go && go->isEnabled());
    QTest::mouseClick(go, Qt::LeftButton);
}

}  // namespace pulsebook::desktop::test
