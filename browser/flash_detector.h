#pragma once

#include <QString>

// The script that brings the Flash player into pages, apart from the rest of
// the player's plumbing: it needs nothing but QtCore, so the start-up
// benchmark's bare engine window injects the very same script, with the
// player's files on a plain web server, as its baseline.
namespace flash {

// The script every page gets at document creation, in the page's own world
// (the player must replace the page's elements): it watches for Flash markup
// and brings the player in at the first, with the client's settings, loading
// its files from `base` (an address ending in '/'). `socketProxyJson` is the
// player's socketProxy list (a JSON array) for the content's sockets.
QString detectorScript(const QString& base, const QString& socketProxyJson = QString());

}  // namespace flash
