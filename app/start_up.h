#pragma once

#include <QDir>

// What the program sets up around its application object, shared with the
// suites that start the windows the way the program does.

// Before the application object exists: what the engine needs of it (OpenGL
// contexts shared with the application's), and what the launcher needs that
// can be read meanwhile on other threads (its artwork, the font
// configuration).
void prepareBeforeApplication();

// Once it exists, before the first window: names, icon, the engine's drawing,
// and the bundled Flash player from `flashPlayer` for the engine module.
void setUpApplication(const QDir& flashPlayer);

// Where the package puts the Flash player: beside the program's folder, in the
// build tree as in /usr.
QDir installedFlashPlayer();
