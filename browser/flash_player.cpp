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
    for (const QString& name :
         directory.entryList({QStringLiteral("ruffle.js"), QStringLiteral("core.ruffle.*.js"),
                              QStringLiteral("*.wasm")},
                             QDir::Files))
        m_names << name;
}

QString PlayerFiles::pathOf(const QString& name) const {
    return m_names.contains(name) ? m_directory.filePath(name) : QString();
}

QByteArray PlayerFiles::mimeTypeOf(const QString& name) {
    return name.endsWith(QLatin1String(".wasm")) ? QByteArrayLiteral("application/wasm")
                                                 : QByteArrayLiteral("text/javascript");
}

QByteArray wrappedEntryScript(const QByteArray& ruffleJs) {
    static const char kBefore[] = R"JS((function (fetch) {
)JS";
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

QString detectorScript() {
    static const char kScript[] = R"JS(
(function () {
  'use strict';
  if (window.__quorvaneFlashWatch) return;
  window.__quorvaneFlashWatch = true;
  var base = 'quorvane-flash://player/';
  var flashClass = 'clsid:d27cdb6e-ae6d-11cf-96b8-444553540000';
  var objects = document.getElementsByTagName('object');
  var embeds = document.getElementsByTagName('embed');
  var started = false;

  function isFlash(el) {
    var type = (el.getAttribute('type') || '').toLowerCase();
    if (type === 'application/x-shockwave-flash' || type === 'application/futuresplash') return true;
    if ((el.getAttribute('classid') || '').toLowerCase() === flashClass) return true;
    var src = el.getAttribute(el.tagName === 'EMBED' ? 'src' : 'data') || '';
    return /\.swf([?#]|$)/i.test(src);
  }
  function anyFlash() {
    for (var i = 0; i < objects.length; ++i) if (isFlash(objects[i])) return true;
    for (var j = 0; j < embeds.length; ++j) if (isFlash(embeds[j])) return true;
    return false;
  }

  // Players (the elements Ruffle puts in place of the markup) as the page
  // used to reach its plug-ins: through the <object> around an <embed> that
  // became a player, and through document.embeds.
  var players = [];
  var hosts = new WeakMap();
  function isPlayer(node) {
    return node.nodeType === 1 && /^ruffle-(embed|object)/.test(node.localName);
  }
  function forwardFrom(host, player) {
    if (hosts.has(host)) { hosts.set(host, player); return; }
    hosts.set(host, player);
    var own = Object.getPrototypeOf(host);
    Object.setPrototypeOf(host, new Proxy(own, {
      get: function (target, name, receiver) {
        if (name in target) return Reflect.get(target, name, receiver);
        var p = hosts.get(host);
        if (!p || typeof name !== 'string' || !Object.prototype.hasOwnProperty.call(p, name))
          return undefined;
        var value = p[name];
        return typeof value === 'function' ? value.bind(p) : value;
      }
    }));
  }
  function adopt(player) {
    if (players.indexOf(player) < 0) players.push(player);
    var outer = player.parentElement && player.parentElement.closest('object');
    if (outer && !isPlayer(outer)) forwardFrom(outer, player);
  }
  var nativeEmbeds = Object.getOwnPropertyDescriptor(Document.prototype, 'embeds').get;
  function embedsWithPlayers() {
    var list = Array.prototype.slice.call(nativeEmbeds.call(document));
    players.forEach(function (p) {
      if (p.isConnected && /^ruffle-embed/.test(p.localName)) list.push(p);
    });
    list.sort(function (a, b) {
      return a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1;
    });
    list.item = function (i) { return this[i] || null; };
    list.namedItem = function (key) {
      for (var i = 0; i < this.length; ++i)
        if (this[i].id === key || this[i].getAttribute('name') === key) return this[i];
      return null;
    };
    list.forEach(function (el) {
      [el.id, el.getAttribute('name')].forEach(function (key) {
        if (key && !(key in list)) list[key] = el;
      });
    });
    return list;
  }

  function start() {
    started = true;
    var page = (window.RufflePlayer && window.RufflePlayer.config) || {};
    window.RufflePlayer = window.RufflePlayer || {};
    window.RufflePlayer.config = Object.assign({}, page, {
      publicPath: base,
      polyfills: true,
      autoplay: 'on',
      unmuteOverlay: 'hidden',
      splashScreen: false,
      contextMenu: 'off',
      showSwfDownload: false,
      warnOnUnsupportedContent: false,
      allowFullscreen: true,
      deviceFontRenderer: 'canvas',
      logLevel: 'error'
    });
    Object.defineProperty(document, 'embeds', {configurable: true, get: embedsWithPlayers});
    var script = document.createElement('script');
    script.src = base + 'ruffle.js';
    (document.head || document.documentElement).appendChild(script);
  }

  new MutationObserver(function (records) {
    if (!started) {
      if (objects.length + embeds.length > 0 && anyFlash()) start();
      if (!started) return;
    }
    records.forEach(function (r) {
      r.addedNodes.forEach(function (node) { if (isPlayer(node)) adopt(node); });
    });
  }).observe(document, {childList: true, subtree: true});
})();
)JS";
    return QString::fromUtf8(kScript);
}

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
    const QString path = url.host() == QLatin1String("player") ? m_files.pathOf(name) : QString();
    if (path.isEmpty()) {
        quorvane::platform::OutputDebugString(
            QStringLiteral("Flash 播放器：没有这个文件：%1").arg(url.toString()).toStdU16String());
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    quorvane::platform::OutputDebugString(
        QStringLiteral("Flash 播放器：%1").arg(name).toStdU16String());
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
    profile->installUrlSchemeHandler(kScheme, new SchemeHandler(std::move(files), profile));
    return true;
}

}  // namespace flash
