// Loaded by the host only when a closing window holds web views, so that the
// web engine's libraries are not mapped into every start of the program.
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

extern "C" Q_DECL_EXPORT void qv_silence_web_view(QObject *object)
{
    auto *view = qobject_cast<QWebEngineView *>(object);
    if (!view)
        return;
    view->stop();
    if (QWebEnginePage *page = view->page()) {
        page->setAudioMuted(true);
        page->runJavaScript(QStringLiteral(
            "document.querySelectorAll('audio,video').forEach(function(m){try{m.pause();}catch(e){}});"));
    }
    view->setUrl(QUrl(QStringLiteral("about:blank")));
}
