#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QWebEngineUrlSchemeHandler>

#include "browser/flash_detector.h"

class QWebEngineProfile;

// Flash content plays through Ruffle, a Flash player that runs inside the page
// (WebAssembly), bundled with the client. Pages reach its files through a URL
// scheme of the client's own, so no port listens for them, and a small script
// brings the player into a page only once Flash markup shows up in it.
namespace flash {

// The scheme and the base address of the player's files.
inline constexpr char kScheme[] = "quorvane-flash";
inline constexpr char kBase[] = "quorvane-flash://player/";

// Registers the scheme with the engine; before the engine first starts.
void registerScheme();

// The player's files: only Ruffle's own public files (its script, its core
// chunks and its WebAssembly builds) are ever served, whatever is asked.
class PlayerFiles {
  public:
    explicit PlayerFiles(const QDir& directory);
    bool isValid() const { return m_names.contains(QStringLiteral("ruffle.js")); }
    // The file's path for a name as asked ("ruffle.js"), or nothing.
    QString pathOf(const QString& name) const;
    static QByteArray mimeTypeOf(const QString& name);

  private:
    QDir m_directory;
    QStringList m_names;
};

// The player's entry script as pages get it. Ruffle fetches its WebAssembly
// with fetch(), which this engine does not allow for schemes of an
// application's own; so the script runs with a fetch of its own in scope that
// reads the player's files with XMLHttpRequest and leaves every other address
// to the page's fetch. The page's own fetch is not touched.
QByteArray wrappedEntryScript(const QByteArray& ruffleJs);

// The detector script (flash_detector.h) with the player's files behind the
// client's own scheme.
inline QString detectorScript() {
    return detectorScript(QString::fromLatin1(kBase));
}

// The player's error in one of its console messages, or nothing. Its core logs
// through console.log with a styled level ("%cERROR%c where%c text", then the
// styles); the page's console errors from its scripts count as they are.
QString errorOf(bool consoleError, const QString& message);

// Serves the player's files on the shared profile.
class SchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    SchemeHandler(PlayerFiles files, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    PlayerFiles m_files;
};

// Installs the handler on the profile when the player's files are there.
// Returns whether Flash content can play.
bool install(QWebEngineProfile* profile, const QDir& directory);

}  // namespace flash
