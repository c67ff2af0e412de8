/*
 * Draws and sizes the parts of the composer: the text field, its frame, the member panel and the
 * recording bar. They hold no chat logic; keys, pastes, picks and hovers go out through callbacks,
 * and new state comes in through setters or show(), which store it and then refresh or repaint.
 * The text field also corrects itself after each change, first cutting text over the limit and
 * then fitting its height. Labels with changing text take a function that is read again on
 * refresh(), so the value must be stored before that call.
 */
#include "app/chat/chat_page/composer_widgets.h"
#include "app/chat/chat_page/chat_page_style.h"

#include "app/core/l10n/app_strings.h"
#include "app/media/emoji_text.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_spinner.h"
#include "app/ui/user_avatar.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr QRgb kRecordRed = ChatStyle::kRed;
// The field is never lower than 4 lines nor higher than 10; longer text scrolls inside it.
constexpr int kMinLines = 4;
constexpr int kMaxLines = 10;
} // namespace

// --- ComposerTextEdit ---------------------------------------------------------------

ComposerTextEdit::ComposerTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("chat-composer-field"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCursorWidth(2);
    // Tab then arrives as an ordinary key, which onKey can take; otherwise it enters a tab
    // character.
    setTabChangesFocus(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setViewportMargins(ChatStyle::Page::kFieldPadding);
    // Remembers where the latest edit ended. The document reports contentsChange before the
    // textChanged handled below, so limit() sees the position of the same edit.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { m_changeEnd = position + added; });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Cut first, then measure, so the height fits the text that stays.
        limit();
        fitHeight();
    });
    ThemeLook::follow(this, [this] { applyLook(); });
    applyLook();
}

void ComposerTextEdit::applyLook()
{
    setFont(ChatStyle::Page::kFieldText.font());
    QPalette pal = palette();
    pal.setColor(QPalette::Text, ThemeLook::color(AppTheme::textPrimary()));
    pal.setColor(QPalette::PlaceholderText, ThemeLook::color(AppTheme::textSecondary()));
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    setPlaceholderText(AppStrings::s(QStringLiteral("chat.composerHint")));
    // The height depends on the font set above, so it is worked out again here.
    fitHeight();
}

void ComposerTextEdit::fitHeight()
{
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    // The layout of a plain text edit gives the document's height in lines, not pixels, with
    // wrapped lines counted. A text of 2 lines gives 4 here, one of 7 gives 7 and one of 12 gives
    // 10; the line height is multiplied in below.
    const int lines = std::clamp(int(std::ceil(document()->documentLayout()->documentSize().height())), kMinLines,
                                 kMaxLines);
    const QMargins &padding = ChatStyle::Page::kFieldPadding;
    setFixedHeight(lines * lineHeight + padding.top() + padding.bottom() + ChatStyle::Page::kFieldFrame);
}

void ComposerTextEdit::limit()
{
    if (m_limiting)
        return;
    // Measured as sent: an emoji shown here goes out as its longer code.
    const QString text = toPlainText();
    const int overflow = int(EmojiText::toCodes(text).size()) - kMaxLength;
    if (overflow <= 0)
        return;
    // Removing text emits textChanged again, which calls limit() from within itself; the flag
    // makes that inner call return at once.
    m_limiting = true;
    // The surplus is taken from the end of the latest edit, not from the end of the text, so a
    // paste in the middle loses its own tail and what stood after it survives. With 3 too many and
    // an edit that ended at 20, the characters 17 to 19 go. The lower bound keeps `start` from
    // falling below 0.
    const int end = std::clamp(m_changeEnd, overflow, int(text.size()));
    int start = end - overflow;
    if (start > 0 && start < text.size() && text[start].isLowSurrogate())
        --start; // keep whole characters
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_limiting = false;
}

void ComposerTextEdit::replaceBeforeCaret(int from, const QString &text)
{
    QTextCursor cursor = textCursor();
    const int caretAt = cursor.position();
    // `from` is kept within the text before the caret, so a position past the caret selects
    // nothing and the text is simply inserted.
    cursor.setPosition(std::clamp(from, 0, caretAt));
    cursor.setPosition(caretAt, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    // textCursor() gives a copy; without handing it back, the field's own selection and caret
    // would not be set from this edit.
    setTextCursor(cursor);
}

void ComposerTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (composing() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The input method owns Enter while it composes a word: no send, no newline.
        event->accept();
        return;
    }
    // onKey is asked before the field handles the key, so an open panel can take arrows, Enter or
    // Escape. While a word is being composed it is not asked at all, since those keys then serve
    // the input method.
    if (!composing() && onKey && onKey(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ComposerTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    m_preedit = event->preeditString();
    QPlainTextEdit::inputMethodEvent(event);
}

bool ComposerTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // The base class accepts text only. Pictures and urls are let in here as well, so that they
    // can be dropped on the field and reach insertFromMimeData().
    return source && (source->hasImage() || source->hasUrls() || source->hasText()
                      || QPlainTextEdit::canInsertFromMimeData(source));
}

void ComposerTextEdit::insertFromMimeData(const QMimeData *source)
{
    // A set onPaste replaces the normal insertion altogether, also for dropped data, so the
    // handler has to enter plain text itself.
    if (onPaste)
        onPaste(source);
    else
        QPlainTextEdit::insertFromMimeData(source);
}

// --- composerIconButton ------------------------------------------------------------

AppIconButton *composerIconButton(const QString &iconName, const QString &labelKey, int iconSize, QWidget *parent)
{
    const int side = iconSize + ChatStyle::Page::kIconButtonPadding;
    auto *button = new AppIconButton(iconName, iconSize, QSize(side, side), parent);
    button->setToolTipKey(labelKey);
    button->setHoverFill(&AppTheme::listRowHover, -1, 1);
    return button;
}

// --- ComposerFrame ------------------------------------------------------------------

ComposerFrame::ComposerFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chat-composer-frame"));
    setAttribute(Qt::WA_Hover);
    ThemeLook::follow(this, [this] { update(); });
}

void ComposerFrame::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    update();
}

void ComposerFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = m_focused ? 1.4 : 1.0;
    // Focus wins over hover, so pointing at the focused field does not change its colour.
    const QRgb color = m_focused ? AppTheme::accent() : m_hover ? AppTheme::chatDivider() : AppTheme::cardBorder();
    // A pen is drawn half to each side of its path. Moving the box in by half the width, 0.7 for
    // the focused 1.4, keeps the whole border inside the widget.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(ThemeLook::color(color), border));
    p.setBrush(ThemeLook::color(AppTheme::composerBg()));
    p.drawRoundedRect(box, 8, 8);
}

void ComposerFrame::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void ComposerFrame::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

// --- AtMemberPanel ------------------------------------------------------------------

namespace {

// One member row: highlight tint, the avatar (or the everyone badge), the
// name.
class AtMemberRowWidget : public QWidget
{
public:
    // A row takes its content once, in the constructor; only the highlight changes later. Other
    // content needs a new row, which AtMemberPanel::show() makes.
    AtMemberRowWidget(const AtMemberRow &row, const QString &token, QWidget *parent)
        : QWidget(parent), m_everyone(row.isEveryone())
    {
        setFixedHeight(AtMemberPanel::kRowHeight);
        setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(ChatStyle::Page::kMentionRowMargins);
        line->setSpacing(ChatStyle::Page::kMentionRowSpacing);
        if (m_everyone) {
            // The badge is painted; a spacer gets no layout spacing.
            line->addSpacing(ChatStyle::Page::kMentionAvatar + ChatStyle::Page::kMentionRowSpacing);
        } else {
            UserAvatarInfo info;
            info.id = row.uid;
            info.name = row.name;
            info.size = ChatStyle::Page::kMentionAvatar;
            info.authToken = token;
            info.avatarFileName = row.avatarFileName;
            auto *avatar = new UserAvatar(info, this);
            // The avatar, like the name below, lets the mouse through, so a press anywhere on the
            // row reaches the row's own handlers.
            avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(avatar);
        }
        auto *name = AppLabel::plain(row.name, ChatStyle::Page::kMentionName, this);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(name, 1);
    }

    void setHighlighted(bool on)
    {
        if (m_highlighted != on) {
            m_highlighted = on;
            update();
        }
    }

    std::function<void()> onPick;
    std::function<void()> onHover;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_highlighted) {
            p.setPen(Qt::NoPen);
            p.setBrush(ThemeLook::color(AppTheme::listRowHover()));
            p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 4, 4);
        }
        if (m_everyone) {
            // The badge stands where the avatar would be: 28 pixels square, centred in the height.
            // The icon of 15 pixels is centred in it by stepping back 7.5 from its middle.
            const QRectF badge(8, (height() - 28) / 2.0, 28, 28);
            QColor tint = ThemeLook::color(AppTheme::accent());
            tint.setAlphaF(0.12);
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawRoundedRect(badge, 8, 8);
            const QRectF icon(badge.center().x() - 7.5, badge.center().y() - 7.5, 15, 15);
            AppIcons::paintNamed(p, icon, QStringLiteral("group"), ThemeLook::color(AppTheme::accent()));
        }
    }
    // The choice is made on the press, without waiting for the release.
    void mousePressEvent(QMouseEvent *) override
    {
        if (onPick)
            onPick();
    }
    void enterEvent(QEnterEvent *) override
    {
        if (onHover)
            onHover();
    }

private:
    bool m_everyone;
    bool m_highlighted = false;
};

// A small ring in place of the list while the members load.
class SpinnerBox : public QWidget
{
public:
    explicit SpinnerBox(QWidget *parent = nullptr) : QWidget(parent)
    {
        AppSpinner::addCentred(this, 18, 2, &AppTheme::accent);
    }
};

} // namespace

AtMemberPanel::AtMemberPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("at-member-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The function reads m_query whenever the label refreshes: the plain title for an empty query,
    // else the text with the query put in.
    m_header = new AppLabel(ChatStyle::Page::kMentionHeader, [this] {
        return m_query.isEmpty() ? AppStrings::s(QStringLiteral("at.panelTitle"))
                                 : AppStrings::f(QStringLiteral("at.matching"), {{QStringLiteral("name"), m_query}});
    }, this);
    m_header->setContentsMargins(ChatStyle::Page::kMentionHeaderPadding);
    column->addWidget(m_header);
    // One box serves two states: the spinner while loading and the "empty" text afterwards. show()
    // decides which of them is seen.
    m_status = new SpinnerBox(this);
    m_status->setFixedHeight(ChatStyle::Page::kMentionStatusHeight);
    m_statusText = AppLabel::key(QStringLiteral("at.empty"), ChatStyle::Page::kMentionStatus, m_status);
    m_statusText->setAlignment(Qt::AlignCenter);
    auto *statusLayout = new QVBoxLayout(m_status);
    statusLayout->addWidget(m_statusText);
    column->addWidget(m_status);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget(m_scroll);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(ChatStyle::Page::kMentionListMargins);
    m_listLayout->setSpacing(0);
    m_scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false); // setWidget turned it on
    column->addWidget(m_scroll);
}

QWidget *AtMemberPanel::rowWidget(int index) const
{
    return index >= 0 && index < m_rowWidgets.size() ? m_rowWidgets[index] : nullptr;
}

void AtMemberPanel::show(const QList<AtMemberRow> &rows, const QString &query, int highlight, bool loading,
                         const QString &token)
{
    // Hovering a row leads back here through onHover and the owner's refresh. As the rows are then
    // unchanged, their widgets are kept, so a row is not deleted while its own enterEvent is still
    // running. It also spares a rebuild for each move of the highlight.
    const bool sameRows = rows == m_rows && loading == m_loading;
    // Must be set before the header refreshes, since its text function reads it.
    m_query = query;
    m_header->refresh();
    m_highlight = highlight;
    if (!sameRows) {
        m_rows = rows;
        m_loading = loading;
        // Deleted at once rather than later: a deleted widget leaves its layout, so only the new
        // rows count when the panel is measured below.
        for (QWidget *w : std::as_const(m_rowWidgets))
            delete w;
        m_rowWidgets.clear();
        for (int i = 0; i < rows.size(); ++i) {
            auto *row = new AtMemberRowWidget(rows[i], token, m_list);
            row->setObjectName(QStringLiteral("at-row-%1").arg(i));
            // The captured number stays right because a changed list replaces all row widgets
            // along with their callbacks.
            row->onPick = [this, i] {
                if (onPick)
                    onPick(i);
            };
            row->onHover = [this, i] {
                if (onHover)
                    onHover(i);
            };
            m_listLayout->addWidget(row);
            m_rowWidgets.append(row);
        }
    }
    // While loading, the status box and the list can both be seen: the everyone row may already be
    // there above which the spinner turns. After loading, the box appears only for an empty list,
    // now with its text.
    const bool showStatus = loading || rows.isEmpty();
    m_status->setVisible(showStatus);
    m_statusText->setVisible(!loading && rows.isEmpty());
    m_scroll->setVisible(!rows.isEmpty());
    // The list grows by one row height per row up to kMaxListHeight and then scrolls. The extra 8
    // pixels appear again in ensureHighlightVisible(); both places have to agree, or the scroll
    // range no longer fits the list.
    const int listHeight = std::min(kMaxListHeight, int(rows.size()) * kRowHeight + 8);
    m_scroll->setFixedHeight(rows.isEmpty() ? 0 : listHeight);
    // Runs for kept and for new rows alike. A highlight outside the list simply leaves them all
    // unmarked.
    for (int i = 0; i < m_rowWidgets.size(); ++i)
        static_cast<AtMemberRowWidget *>(m_rowWidgets[i])->setHighlighted(i == highlight);
    adjustSize();
    ensureHighlightVisible();
}

void AtMemberPanel::ensureHighlightVisible()
{
    // With an empty list even highlight 0 is out of range, and there is nothing to scroll to.
    if (m_highlight < 0 || m_highlight >= m_rowWidgets.size())
        return;
    const int top = m_highlight * kRowHeight;
    // The scroll area sets its range only when its layout runs, which may not have happened yet
    // for rows just added; a scroll would then be held to the old range. So the range is set by
    // hand first. If rows were 40 pixels high, 10 of them in a view of 200 would give 10 * 40 + 8
    // - 200 = 208.
    m_scroll->verticalScrollBar()->setRange(0, std::max(0, int(m_rowWidgets.size()) * kRowHeight + 8
                                                                - m_scroll->height()));
    // Aims at the middle of the row with half a row as margin above and below, so the whole row
    // comes into view. With rows of 40 pixels, row 3 has its middle at 140 and the span from 120
    // to 160 is shown.
    m_scroll->ensureVisible(0, top + kRowHeight / 2, 0, kRowHeight / 2);
}

// --- VoiceRecordBar -----------------------------------------------------------------

namespace {

class LevelBars : public QWidget
{
public:
    explicit LevelBars(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(ChatStyle::Page::kLevelBars * ChatStyle::Page::kLevelBarStep, ChatStyle::Page::kLevelBarsHeight);
    }
    void setLevel(double level)
    {
        // Held to 0 to 1, since the bar heights in paintEvent() are worked out for that range.
        m_level = std::clamp(level, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeLook::color(AppTheme::accent()));
        for (int i = 0; i < ChatStyle::Page::kLevelBars; ++i) {
            // Bars with odd numbers get 0.6 of the moving part, which gives the uneven outline. At
            // level 0 the heights are 10.2 and 8.52, at level 1 they are 20 and 14.4, so the bars
            // stay visible in silence.
            const double w = i % 2 == 0 ? 1.0 : 0.6;
            const double h = 6 + 14 * w * (0.3 + 0.7 * m_level);
            p.drawRoundedRect(QRectF(i * ChatStyle::Page::kLevelBarStep + 2, (height() - h) / 2, 4, h), 2, 2);
        }
    }

private:
    double m_level = 0;
};

class MicIcon : public QWidget
{
public:
    explicit MicIcon(QWidget *parent) : QWidget(parent) { setFixedSize(ChatStyle::Page::kRecordMark, ChatStyle::Page::kRecordMark); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        AppIcons::paintNamed(p, QRectF(rect()), QStringLiteral("mic"), ThemeLook::color(kRecordRed));
    }
};

} // namespace

VoiceRecordBar::VoiceRecordBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("voice-record-bar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ChatStyle::Page::kRecordMargins);
    row->setSpacing(0);
    row->addWidget(new MicIcon(this));
    row->addSpacing(ChatStyle::Page::kRecordMarkGap);
    // The label asks elapsedText() again on each refresh, which setElapsedMs() triggers.
    m_time = new AppLabel(ChatStyle::Page::kRecordTime, [this] { return elapsedText(); }, this);
    m_time->setObjectName(QStringLiteral("voice-record-time"));
    row->addWidget(m_time);
    row->addSpacing(ChatStyle::Page::kRecordBarsGap);
    m_bars = new LevelBars(this);
    row->addWidget(m_bars);
    // The stretch takes the spare width and so pushes the two buttons to the right end.
    row->addStretch(1);
    auto *cancel = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.cancel")); },
                                 this);
    cancel->setObjectName(QStringLiteral("voice-record-cancel"));
    m_cancel = cancel;
    row->addWidget(cancel);
    row->addSpacing(ChatStyle::Page::kRecordActionsGap);
    auto *send = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.send")); },
                               this);
    send->setObjectName(QStringLiteral("voice-record-send"));
    m_send = send;
    row->addWidget(send);
    ThemeLook::follow(this, [this] { update(); });
}

QString VoiceRecordBar::elapsedText() const
{
    // A clock that was set back can give a negative time; it is shown as 00:00. Parts of a second
    // are dropped: 75,400 ms is 75 seconds and reads 01:15.
    const qint64 seconds = std::max<qint64>(0, m_elapsedMs / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void VoiceRecordBar::setElapsedMs(qint64 ms)
{
    m_elapsedMs = ms;
    m_time->refresh();
}

void VoiceRecordBar::setLevel(double level)
{
    m_level = level;
    // The constructor made m_bars as a LevelBars, so the cast holds; whoever replaces that widget
    // has to change this line too.
    static_cast<LevelBars *>(m_bars)->setLevel(level);
}

void VoiceRecordBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(AppTheme::chatHeaderBg()));
    // A line of one pixel along the top edge, painted after the background so that it is not
    // covered.
    p.fillRect(QRect(0, 0, width(), 1), ThemeLook::color(AppTheme::listSep()));
}
