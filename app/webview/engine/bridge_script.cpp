/*
 * Builds the page side of the handler bridge as one script text, with the web channel library
 * placed inside it. The text is put together on the first call and reused afterwards.
 */
#include "app/webview/engine/bridge_script.h"

#include <QFile>

namespace qv::webview::engine {

namespace {

QString webChannelLibrary()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Each call gets an id made of a random document prefix and a counter, such as "k3f9:1" and then
// "k3f9:2". The prefix keeps an answer meant for an earlier document from settling a promise of
// the current one. Arguments that cannot be turned into JSON are sent as an empty list, and an
// answer that cannot be parsed settles the promise with null. The script may hold no other %1,
// because arg() puts the library at every one.
QString bridgeScript()
{
    // The channel library runs inside the function so that it leaves no global
    // of its own in the page; only qvWebView is published, read-only.
    static const QString script = QStringLiteral(R"JS((function () {
  if (window.qvWebView) return;
  var doc = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var seq = 0, pending = {}, queue = [], bridge = null;
  function send(c) { bridge.call(c.name, c.args, String(location.origin), c.id); }
  function callHandler(name) {
    var args = Array.prototype.slice.call(arguments, 1);
    return new Promise(function (resolve) {
      var id = doc + ':' + (++seq);
      var text;
      try { text = JSON.stringify(args); } catch (e) { text = '[]'; }
      pending[id] = resolve;
      var c = { name: String(name), args: text === undefined ? '[]' : text, id: id };
      if (bridge) send(c); else queue.push(c);
    });
  }
  Object.defineProperty(window, 'qvWebView', {
    value: Object.freeze({ callHandler: callHandler }), writable: false, configurable: false
  });
%1
  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.qvBridge;
    bridge.replied.connect(function (id, json) {
      var resolve = pending[id];
      if (!resolve) return;
      delete pending[id];
      var value = null;
      try { value = JSON.parse(json); } catch (e) {}
      resolve(value);
    });
    queue.splice(0).forEach(send);
  });
})();)JS")
                                     .arg(webChannelLibrary());
    return script;
}

} // namespace qv::webview::engine
