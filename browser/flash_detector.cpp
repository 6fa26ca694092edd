/*
 * Builds a script that brings the Flash player into a page only once Flash markup appears in it.
 * The text is one function expression, and C++ appends its two arguments: the player's base
 * address as an escaped literal and the socket proxy list. Inside, a MutationObserver watching the
 * whole document tests object and embed elements by type, classid or .swf address. The first match
 * runs start(), which merges the player's settings over the page's, replaces document.embeds with
 * a list that includes players, and appends the entry script from the base. Players added
 * afterwards are adopted, so the page's old references reach them.
 */
#include "browser/flash_detector.h"

namespace flash {

namespace {

// The base as a JavaScript string literal; an address has no reason to hold
// quotes or line breaks, but one that does must not end the script's string.
QString jsString(const QString& text) {
    // Single quotes delimit the literal, so a backslash or a quote gets a backslash in front: it's
    // becomes 'it\'s'.
    QString quoted = QStringLiteral("'");
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('\'')) {
            quoted += QLatin1Char('\\');
            quoted += c;
        } else if (c.unicode() < 0x20 || c == QChar(0x2028) || c == QChar(0x2029)) {
            quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            quoted += c;
        }
    }
    return quoted + QLatin1Char('\'');
}

}  // namespace

QString detectorScript(const QString& base, const QString& socketProxyJson) {
    // The text stops at '})(', leaving the call open for the arguments appended below. The window
    // flag makes a second injection into the same window return before it adds another observer.
    // start() runs at most once, and the batch of records that triggered it is still scanned for
    // players. forwardFrom wraps a host's prototype in a Proxy only the first time; later players
    // for that host just replace its WeakMap entry. The proxy answers from the player only for
    // string names that the host's chain lacks and the player owns.
    static const char kScript[] = R"JS(
(function (base, sockets) {
  'use strict';
  if (window.__quorvaneFlashWatch) return;
  window.__quorvaneFlashWatch = true;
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
      logLevel: 'error',
      // The bridge's addresses come first: the player takes the first entry
      // for a host and port, and the page's own stay for the rest.
      socketProxy: sockets.concat(Array.isArray(page.socketProxy) ? page.socketProxy : [])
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
})()JS";
    // The base goes in as an escaped literal, but socketProxyJson goes in verbatim as an
    // expression, so it must be JSON array text. An empty one becomes [] so that sockets.concat in
    // start() still works; base 'x/' with no sockets ends the script with ('x/', []);.
    return QString::fromUtf8(kScript) + jsString(base) + QStringLiteral(", ") +
           (socketProxyJson.isEmpty() ? QStringLiteral("[]") : socketProxyJson) +
           QStringLiteral(");\n");
}

}  // namespace flash
