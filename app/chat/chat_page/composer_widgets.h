#pragma once

// The small widgets of the composer: the text field, the icon buttons of the
// tool row, the "@" member panel and the voice recording bar.

#include "app/chat/chat_page/composer_mentions.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/theme_look.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppLabel;
class QScrollArea;
class QVBoxLayout;

// The composer's text field. Keys go to `onKey` first (unless an input method
// is composing a word); a paste or drop goes to `onPaste`. At most
// `maxLength` UTF-16 code units: what goes beyond is cut from the inserted
// text.
class ComposerTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 2000;

    explicit ComposerTextEdit(QWidget *parent = nullptr);

    std::function<bool(QKeyEvent *)> onKey;
    std::function<void(const QMimeData *)> onPaste;

    // The input method holds a word being composed.
    bool composing() const { return !m_preedit.isEmpty(); }

    int caret() const { return textCursor().position(); }
    // Replaces characters [from, caret) with `text` and puts the caret after it.
    void replaceBeforeCaret(int from, const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void limit();
    void fitHeight();
    void applyLook();

    QString m_preedit;
    int m_changeEnd = -1; // end of the last inserted range
    bool m_limiting = false;
};

// A 22-px icon button of the tool row (its label as tooltip); active
// (setActive) paints it in the accent colour.
AppIconButton *composerIconButton(const QString &iconName, const QString &labelKey, int iconSize,
                                  QWidget *parent = nullptr);

// The bordered box around the field and the tool row: radius 8 on
// composerBg; 1.4 px accent while the field has focus, else 1 px chatDivider
// while hovered, cardBorder otherwise.
class ComposerFrame : public QWidget
{
    Q_OBJECT
public:
    explicit ComposerFrame(QWidget *parent = nullptr);
    void setFocused(bool focused);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_focused = false;
    bool m_hover = false;
};

// The "@" member panel: a header, then a loading or empty box, or the rows
// (44 high) with the highlighted one tinted. Width 280, at most 276 high.
class AtMemberPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr int kMaxHeight = 276;
    static constexpr int kRowHeight = 44;
    static constexpr int kMaxListHeight = 232;

    explicit AtMemberPanel(QWidget *parent = nullptr);

    // `loading`: the members are not there yet.
    void show(const QList<AtMemberRow> &rows, const QString &query, int highlight, bool loading, const QString &token);
    const QList<AtMemberRow> &rows() const { return m_rows; }
    int highlight() const { return m_highlight; }
    QWidget *rowWidget(int index) const;

    std::function<void(int index)> onPick;
    std::function<void(int index)> onHover;

private:
    void ensureHighlightVisible();

    AppLabel *m_header;
    QWidget *m_status;
    AppLabel *m_statusText;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<AtMemberRow> m_rows;
    QList<QWidget *> m_rowWidgets;
    QString m_query;
    int m_highlight = 0;
    bool m_loading = false;
};

// Shown instead of the composer while recording: a red microphone, the
// elapsed "mm:ss", five level bars, Cancel and Send.
class VoiceRecordBar : public QWidget
{
    Q_OBJECT
public:
    explicit VoiceRecordBar(QWidget *parent = nullptr);
    void setElapsedMs(qint64 ms);
    void setLevel(double level);
    QString elapsedText() const;

    QAbstractButton *cancelButton() const { return m_cancel; }
    QAbstractButton *sendButton() const { return m_send; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *m_cancel;
    QAbstractButton *m_send;
    AppLabel *m_time;
    QWidget *m_bars;
    qint64 m_elapsedMs = 0;
    double m_level = 0;
};
