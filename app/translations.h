#pragma once

class QCoreApplication;

namespace app {

// Loads Qt's own German texts (dialogs, buttons, context menus) whatever the user's locale:
// every text of the window is German. False when the translation files are not installed.
bool InstallGermanQtTexts(QCoreApplication &application);

} // namespace app
