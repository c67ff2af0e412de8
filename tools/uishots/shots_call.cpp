// The call window's layouts, from a two-sided call held by the test harness
// (controllers over a loopback relay, scripted engines, the fake LiveKit bus).
#include "tools/uishots/uishot.h"

#include "app/call/call_window_page.h"
#include "tests/call/call_harness.h"

#include <QPainter>

#include <optional>

namespace {

// Keeps a call alive for as long as the page that shows one side of it.
struct HeldCall : QObject
{
    std::unique_ptr<CallHarness> call = std::make_unique<CallHarness>();
};

QImage portrait(const QColor &colour)
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setBrush(colour.lighter(150));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(100, 80), 44, 44);
    p.drawEllipse(QPointF(100, 210), 80, 70);
    return image;
}

// One side's page of a call brought to a state by `steps`; `callee` picks the side shown.
QWidget *callPage(int voipType, bool callee, const std::function<void(CallHarness &)> &steps, bool engineLine = true,
                  std::optional<QColor> picture = std::nullopt)
{
    auto *held = new HeldCall;
    CallHarness &h = *held->call;
    if (engineLine)
        h.bus.setConnectError(h.b.uid, "no LiveKit here"); // the callee answers on the engine
    h.ring(voipType);
    steps(h);
    h.settle();
    CallHarness::Side &side = callee ? h.b : h.a;
    auto *page = new CallWindowPage(side.m(), &side.engine.textures(), QString(), {});
    page->setBackdropImage(portrait(picture.value_or(callee ? QColor(0xFF8D6E63) : QColor(0xFF5C6BC0))));
    held->setParent(page);
    return page;
}

void answerOnEngine(CallHarness &h)
{
    h.b.m().accept();
    h.settle();
    h.clock.advance(83'000);
}

} // namespace

QV_UISHOT(call_incoming_voice, 390, 600)
{
    return callPage(0, true, [](CallHarness &) {});
}

QV_UISHOT(call_outgoing_video, 390, 600)
{
    return callPage(1, false, [](CallHarness &) {});
}

// A light picture behind the status line (a pale avatar).
QV_UISHOT(call_outgoing_voice_light_avatar, 390, 600)
{
    return callPage(0, false, [](CallHarness &) {}, true, QColor(0xFFDAD8DA));
}

QV_UISHOT(call_talking_voice, 390, 600)
{
    return callPage(0, false, [](CallHarness &h) {
        answerOnEngine(h);
        for (int i = 0; i < 32; ++i)
            h.a.host.level(0.1 + 0.8 * std::abs(std::sin(i * 0.45)));
    });
}

QV_UISHOT(call_talking_video_engine, 960, 720)
{
    return callPage(1, true, [](CallHarness &h) { answerOnEngine(h); });
}

QV_UISHOT(call_talking_video_livekit, 960, 720)
{
    return callPage(1, false, [](CallHarness &h) {
        h.b.m().accept();
        h.settle();
        h.clock.advance(42'000);
    }, false);
}

QV_UISHOT(call_ended, 390, 600)
{
    return callPage(0, false, [](CallHarness &h) {
        answerOnEngine(h);
        h.b.m().hangup();
        h.settle();
    });
}
