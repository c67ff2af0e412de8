// Times a chat list of 200 mixed message bubbles against 200 plain QLabel rows
// with the same texts, in the same run: building and laying out the list and
// painting its first screen, then scrolling it from top to bottom in 60 equal
// steps (a one-second fling at 60 frames per second), painting every step.
// The bubble list is several times taller than the label list (avatars,
// pictures, cards), so both scroll end to end in the same number of frames
// rather than by the same number of pixels. Prints the medians of several
// rounds and the ratios (the goal is at most 3).
// Run by hand:
//   build/bin/bench_chat_render [rounds]   (default 7; offscreen)

#include "app/chat/bubbles/message_bubble.h"
#include "app/core/models/image_album.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/theme_look.h"
#include "testutil/program_usage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRows = 200;
constexpr int kScrollFrames = 60;
const QString kMe = QStringLiteral("10001");

QList<ChatMessage> mixedMessages()
{
    static const QStringList texts = {
        QStringLiteral("ok"),
        QStringLiteral("See you at 7 😀"),
        QStringLiteral("Could you send me the report before the meeting? I want to read it on the train."),
        QStringLiteral("Here is the link: https://example.com/docs/plan?id=42 — the second part is new."),
        QStringLiteral("@Alice thanks, that works for me"),
        QStringLiteral("A longer message that wraps over several lines of the bubble: we walked along the river, "
                       "had lunch in the old town and took the last train home, tired but happy."),
    };
    QList<ImageAlbumItem> items;
    for (int i = 0; i < 4; ++i)
        items.append({QStringLiteral("a%1.jpg").arg(i), 200, 200});
    const QString album = ImageAlbum::encode(items);
    QList<ChatMessage> out;
    for (int i = 0; i < kRows; ++i) {
        ChatMessage m;
        m.fingerprint = QStringLiteral("fp%1").arg(i);
        m.isOutgoing = i % 3 == 0;
        m.fromUid = m.isOutgoing ? kMe : QStringLiteral("20002");
        m.toId = m.isOutgoing ? QStringLiteral("20002") : kMe;
        m.chatType = i % 4 == 0 ? 2 : 0;
        if (!m.isOutgoing && m.chatType == 2)
            m.nickName = QStringLiteral("Alice");
        m.time = QDateTime::currentDateTime();
        switch (i % 10) {
        case 0: m.msgType = 1; m.content = QStringLiteral("p%1.jpg").arg(i); break;
        case 1: m.msgType = 2; m.content = QStringLiteral("%1_v.amr").arg(1000 * (i % 50)); break;
        case 2: m.msgType = 5; m.content = QStringLiteral(R"({"fileName":"report %1.pdf","fileMd5":"ab","fileLength":123456})").arg(i); break;
        case 3: m.msgType = 90; m.content = QStringLiteral("Alice joined the group"); break;
        case 4: m.msgType = 10; m.content = QStringLiteral(R"({"amount":"10","message":"Happy birthday"})"); break;
        case 5: m.msgType = i % 20 == 5 ? 13 : 9; m.content = i % 20 == 5 ? album : QStringLiteral(R"({"voipType":0,"recordType":3,"duration":65})"); break;
        default: m.msgType = 0; m.content = texts.at(i % texts.size()); break;
        }
        out.append(m);
    }
    return out;
}

struct Times
{
    double buildMs = 0;
    double scrollMs = 0;
    int listHeight = 0;
};

// Builds the rows into a scroll area, lays them out and paints the first
// screen; then scrolls to the end in kScrollFrames steps, painting each.
Times run(const std::function<QWidget *(QWidget *, const ChatMessage &)> &makeRow, const QList<ChatMessage> &messages)
{
    Times t;
    QScrollArea area;
    area.setAttribute(Qt::WA_DontShowOnScreen);
    area.resize(720, 900);
    area.setWidgetResizable(true);
    area.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setSpacing(0);
    for (const ChatMessage &m : messages)
        column->addWidget(makeRow(list, m));
    area.setWidget(list);
    list->layout()->activate();
    QApplication::processEvents();
    area.viewport()->repaint();
    t.buildMs = clock.nsecsElapsed() / 1e6;

    QScrollBar *bar = area.verticalScrollBar();
    t.listHeight = list->height();
    clock.restart();
    for (int frame = 1; frame <= kScrollFrames; ++frame) {
        bar->setValue(int(qint64(bar->maximum()) * frame / kScrollFrames));
        area.viewport()->repaint();
    }
    t.scrollMs = clock.nsecsElapsed() / 1e6;
    delete area.takeWidget();
    QApplication::processEvents();
    return t;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

const char *const kUsage =
    "usage: bench_chat_render [ROUNDS]\n"
    "Times a chat list of 200 message bubbles against 200 plain labels: building and scrolling,\n"
    "the medians of ROUNDS rounds (default 7; goal: ratio <= 3). Runs offscreen without a display.\n";

int main(int argc, char *argv[])
{
    qv::program::answerHelp(argc, argv, kUsage);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeLook::setAnimationsEnabled(false);
    AppImageCache::manager().setOffline(true);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QList<ChatMessage> messages = mixedMessages();

    auto bubbleRow = [](QWidget *parent, const ChatMessage &m) -> QWidget * {
        return new MessageBubble(m, kMe, QStringLiteral("token"), parent);
    };
    auto labelRow = [](QWidget *parent, const ChatMessage &m) -> QWidget * {
        auto *label = new QLabel(ChatMessage::previewFor(m, kMe), parent);
        label->setWordWrap(true);
        return label;
    };

    // One warm-up round of each (fonts, icon font, caches).
    run(bubbleRow, messages);
    run(labelRow, messages);

    std::vector<double> bubbleBuild, bubbleScroll, labelBuild, labelScroll;
    int bubbleHeight = 0;
    int labelHeight = 0;
    for (int r = 0; r < rounds; ++r) {
        const Times b = run(bubbleRow, messages);
        const Times l = run(labelRow, messages);
        bubbleHeight = b.listHeight;
        labelHeight = l.listHeight;
        bubbleBuild.push_back(b.buildMs);
        bubbleScroll.push_back(b.scrollMs);
        labelBuild.push_back(l.buildMs);
        labelScroll.push_back(l.scrollMs);
    }
    const double bb = median(bubbleBuild), bs = median(bubbleScroll);
    const double lb = median(labelBuild), ls = median(labelScroll);
    std::printf("chat_render: %d rows (lists %d px and %d px tall), median of %d rounds\n", kRows, bubbleHeight,
                labelHeight, rounds);
    std::printf("  build + layout:   bubbles %8.2f ms  labels %8.2f ms  ratio %.2f\n", bb, lb, bb / lb);
    std::printf("  scroll %d frames: bubbles %8.2f ms  labels %8.2f ms  ratio %.2f\n", kScrollFrames, bs, ls, bs / ls);
    std::printf("  total:            bubbles %8.2f ms  labels %8.2f ms  ratio %.2f (goal <= 3)\n", bb + bs, lb + ls,
                (bb + bs) / (lb + ls));
    return 0;
}
