#pragma once
// What the desktop app's tests share: the source folder, text conversion, the
// window on the demo workbook, and a file dialog answered as a user answers it.
#include <memory>
#include <string>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include "apps/desktop/main_window.h"

namespace pulsebook::desktop::test {

inline const QString kSource = PULSEBOOK_SOURCE_DIR;

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// The settings of this test process alone (tests run side by side): in a
// folder of its own, removed when the process ends.
inline void UseOwnSettings() {
    static QTemporaryDir folder;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

// The window on the demo workbook and device, shown and active; what its runs
// write goes to `scratch`, so nothing lands in the examples.
inline void OpenDemoWindow(std::unique_ptr<CMainWindow>& window, const QTemporaryDir& scratch) {
    UseOwnSettings();
    QSettings().remove("window");  // each window starts with the default layout
    CDesktopOptions options;
    options.deviceFile = (kSource + "/examples/devices/demo8.json").toStdString();
    options.workbook = (kSource + "/examples/workbooks/demo.sbs").toStdString();
    options.projectDir = (kSource + "/examples/workbooks").toStdString();
    options.traceDir = scratch.path().toStdString();
    options.helpFolder = (kSource + "/docs/help").toStdString();
    window = std::make_unique<CMainWindow>(options);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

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
