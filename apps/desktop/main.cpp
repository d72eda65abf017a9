// pulsebook-desktop [--device FILE] [--project DIR] [--trace-dir DIR]
//                   [--pc-trace FILE] [--firmware FILE] [--quit-when-shown] [WORKBOOK]:
// the desktop application.
// Without arguments it opens the demo workbook on the demo device; the project
// folder (where relative names in a workbook resolve) is the workbook's folder
// unless --project names another.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <iostream>

#include "apps/desktop/main_window.h"
#include "apps/desktop/screenshot_tour.h"
#include "resources/version.h"

using namespace pulsebook;
using namespace pulsebook::desktop;

namespace {
// Ends the event loop once the window has painted itself: the start-up is over then.
class CFirstPaintQuit : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && !quitting_) {
            quitting_ = true;
            // exit, not quit: quit would close the window, and closing asks to save.
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    bool quitting_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Pulsebook");
    QApplication::setApplicationName("pulsebook-desktop");
    QApplication::setApplicationVersion(QString::fromStdString(ComponentVersionText()));

    QCommandLineParser parser;
    parser.setApplicationDescription("Pulsebook: stimulus workbooks for microcontroller simulation");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption device("device", "Device description file (JSON).", "FILE");
    const QCommandLineOption project("project", "Folder of the open project (default: the workbook's folder).", "DIR");
    const QCommandLineOption traceDir("trace-dir",
                                      "Folder the run writes its trace files to (default: the project folder).", "DIR");
    const QCommandLineOption pcTrace(
        "pc-trace", "The program's run to follow: a dump with a PC variable, or CYCLE ADDRESS lines.", "FILE");
    const QCommandLineOption firmware(
        "firmware", "An ELF firmware to run in the simulator, as Device > Load Firmware... loads it.", "FILE");
    const QCommandLineOption screenshots("screenshots", "Write a picture of every tab and dialog to DIR, then quit.",
                                         "DIR");
    parser.addOption(device);
    parser.addOption(project);
    parser.addOption(traceDir);
    parser.addOption(pcTrace);
    parser.addOption(firmware);
    const QCommandLineOption quitWhenShown("quit-when-shown",
                                           "Quit as soon as the window is first painted (to time the start-up).");
    parser.addOption(screenshots);
    parser.addOption(quitWhenShown);
    parser.addPositionalArgument("workbook", "Workbook file (.sbs) to open.", "[WORKBOOK]");
    parser.process(app);

    // Installed, the demo device, workbook and help pages lie in share/pulsebook
    // beside bin/; run from the build, in the source tree.
    const QString installed = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../share/pulsebook");
    const QString source = QFileInfo::exists(installed + "/examples/devices/demo8.json")
                               ? QDir::cleanPath(installed)
                               : QString(PULSEBOOK_SOURCE_DIR);
    CDesktopOptions options;
    const bool demo = !parser.isSet(device) && parser.positionalArguments().isEmpty();
    options.deviceFile =
        (parser.isSet(device) ? parser.value(device) : source + "/examples/devices/demo8.json").toStdString();
    if (!parser.positionalArguments().isEmpty())
        options.workbook = QFileInfo(parser.positionalArguments().front()).absoluteFilePath().toStdString();
    else if (demo)
        options.workbook = (source + "/examples/workbooks/demo.sbs").toStdString();
    if (parser.isSet(project))
        options.projectDir = QFileInfo(parser.value(project)).absoluteFilePath().toStdString();
    else if (options.workbook)
        options.projectDir = QFileInfo(QString::fromStdString(*options.workbook)).absolutePath().toStdString();
    options.projectFollowsWorkbook = !parser.isSet(project);
    // The pictures and the start-up timing are the same on every machine: the default layout.
    options.keepLayout = !parser.isSet(screenshots) && !parser.isSet(quitWhenShown);
    if (parser.isSet(pcTrace)) options.pcTrace = parser.value(pcTrace).toStdString();
    if (parser.isSet(traceDir)) {
        options.traceDir = QFileInfo(parser.value(traceDir)).absoluteFilePath().toStdString();
    } else if (parser.isSet(screenshots)) {
        // The tour runs the demo: what it writes stays beside its pictures, out of the examples.
        const QString traces = QDir(parser.value(screenshots)).absoluteFilePath("traces");
        QDir().mkpath(traces);
        options.traceDir = traces.toStdString();
    }
    const QString help = qEnvironmentVariable("PULSEBOOK_HELP_DIR", source + "/docs/help");
    options.helpFolder = help.toStdString();

    try {
        CMainWindow window(options);
        window.show();
        // A firmware that cannot run says why in its error box; the window stays, without it.
        if (parser.isSet(firmware)) window.LoadFirmwareFile(parser.value(firmware));
        if (parser.isSet(screenshots)) {
            const int pictures = RunScreenshotTour(window, parser.value(screenshots));
            std::cerr << "pulsebook-desktop: " << pictures << " pictures in " << parser.value(screenshots).toStdString()
                      << "\n";
            window.close();
            return pictures > 0 ? 0 : 1;
        }
        CFirstPaintQuit quit;
        if (parser.isSet(quitWhenShown)) window.installEventFilter(&quit);
        return app.exec();
    } catch (const CDeviceFileError& e) {
        std::cerr << "pulsebook-desktop: " << e.what() << "\n";
        return 2;
    } catch (const CProgramTraceError& e) {
        std::cerr << "pulsebook-desktop: " << e.what() << "\n";
        return 2;
    }
}
