/*
 * Serves the bundled Flash player's files to pages through a URL scheme of the client's own.
 * registerScheme must run before the engine starts. install then lists a directory's allowed files
 * into PlayerFiles and, if the entry script is among them, puts a SchemeHandler on the profile.
 * The handler maps a request's host and path to one of those names and serves the wrapped entry
 * script from memory and every other file from disk. errorOf separately pulls the player's error
 * text out of console messages.
 */
#include "browser/flash_player.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "platform/debug_output.h"

namespace flash {

void registerScheme() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, so pages served over https may load it; CORS-enabled, so the
    // page's XMLHttpRequest may read the WebAssembly; exempt from the page's
    // content security policy, so a strict game page still gets its player.
    // Never local: that would shut every web page out of it.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

PlayerFiles::PlayerFiles(const QDir& directory) : m_directory(directory) {
    // Names come from this one listing and never change afterwards; because entry names hold no
    // slash, a request for a path in another folder matches none of them.
    for (const QString& name :
         directory.entryList({QStringLiteral("ruffle.js"), QStringLiteral("core.ruffle.*.js"),
                              QStringLiteral("*.wasm")},
                             QDir::Files))
        m_names << name;
}

QString PlayerFiles::pathOf(const QString& name) const {
    // The lookup is by exact name among the listed files, so 'ruffle.js' gives the directory's
    // path joined with it and '../ruffle.js' gives an empty string.
    return m_names.contains(name) ? m_directory.filePath(name) : QString();
}

QByteArray PlayerFiles::mimeTypeOf(const QString& name) {
    return name.endsWith(QLatin1String(".wasm")) ? QByteArrayLiteral("application/wasm")
                                                 : QByteArrayLiteral("text/javascript");
}

QByteArray wrappedEntryScript(const QByteArray& ruffleJs) {
    static const char kBefore[] = R"JS((function (fetch) {
)JS";
    // The wrapped code receives the replacement fetch as its parameter, so Ruffle's unqualified
    // fetch calls resolve to it, while .call(this, …) keeps the script's top-level this. The base
    // here must stay equal to kBase, or the player's files fall through to the page's fetch.
    static const char kAfter[] = R"JS(
}).call(this, (function () {
  var base = 'quorvane-flash://player/';
  return function (input, init) {
    var url = String(input && input.url !== undefined ? input.url : input);
    if (url.indexOf(base) !== 0) return window.fetch(input, init);
    return new Promise(function (resolve, reject) {
      var request = new XMLHttpRequest();
      request.open('GET', url);
      request.responseType = 'arraybuffer';
      request.onload = function () {
        resolve(new Response(request.response, {status: 200, headers: {
          'Content-Type': request.getResponseHeader('Content-Type') || 'application/wasm',
          'Content-Length': String(request.response.byteLength)}}));
      };
      request.onerror = function () { reject(new TypeError('cannot read ' + url)); };
      request.send();
    });
  };
})());
)JS";
    return QByteArray(kBefore) + ruffleJs + QByteArray(kAfter);
}

// Worked example: '%cERROR%c a.rs:1%c Bad color: red;' has its text marker at 16 and its style at
// 22, so the result is mid(19, 3), which is 'Bad'. With no marker after the prefix, the whole
// message comes back; with no style after the marker, the rest of the message does.
QString errorOf(bool consoleError, const QString& message) {
    static const QString kStyledError = QStringLiteral("%cERROR%c ");
    if (!message.startsWith(kStyledError)) return consoleError ? message : QString();
    // "%cERROR%c web/src/navigator.rs:477%c Invalid SWF color: red; …"
    const int text = message.indexOf(QLatin1String("%c "), kStyledError.size());
    const int styles = message.lastIndexOf(QLatin1String(" color: red;"));
    if (text < 0) return message;
    return message.mid(text + 3, styles > text ? styles - text - 3 : -1);
}

SchemeHandler::SchemeHandler(PlayerFiles files, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_files(std::move(files)) {}

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    const QString name = url.path().mid(1);
    // Only the host 'player' is served; any other host leaves the path empty and the request fails
    // as not found.
    const QString path = url.host() == QLatin1String("player") ? m_files.pathOf(name) : QString();
    if (path.isEmpty()) {
        quorvane::platform::OutputDebugString(
            QStringLiteral("Flash 播放器：没有这个文件：%1").arg(url.toString()).toStdU16String());
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    quorvane::platform::OutputDebugString(
        QStringLiteral("Flash 播放器：%1").arg(name).toStdU16String());
    // The entry script is read whole, wrapped, and served from a buffer owned by the job, so the
    // buffer is freed with the job.
    if (name == QLatin1String("ruffle.js")) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(wrappedEntryScript(file.readAll()));
        buffer->open(QIODevice::ReadOnly);
        job->reply(PlayerFiles::mimeTypeOf(name), buffer);
        return;
    }
    // Every other file is streamed from disk; as the job's child, it is deleted and closed along
    // with the job.
    auto* file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    job->reply(PlayerFiles::mimeTypeOf(name), file);
}

bool install(QWebEngineProfile* profile, const QDir& directory) {
    PlayerFiles files(directory);
    if (!files.isValid()) {
        quorvane::platform::OutputDebugString(
            QStringLiteral("Flash 播放器不在：%1").arg(directory.path()).toStdU16String());
        return false;
    }
    // The handler's parent is the profile, so it lives as long as the profile does.
    profile->installUrlSchemeHandler(kScheme, new SchemeHandler(std::move(files), profile));
    return true;
}

}  // namespace flash
