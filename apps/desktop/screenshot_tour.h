#pragma once
// The screenshot tour: walks the window as a user would look at it (every
// tab, then each dialog and window the panel opens) and writes a PNG of each
// to a folder, then closes the window without saving. scripts/screenshots.sh
// runs it under a virtual display.
#include <QString>

namespace pulsebook::desktop {

class CMainWindow;

// Returns the number of pictures written; 0 when the folder cannot be made.
int RunScreenshotTour(CMainWindow& window, const QString& folder);

}  // namespace pulsebook::desktop
