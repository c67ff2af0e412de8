#pragma once

// Small painted pieces of the wallet pages:
// - LetterAvatar: a #2196F3 circle holding the first character of the text,
//   upper-cased, white 16 / 700; "?" for an empty text.
// - HighlightedAddress: an address in the text colour, 700, with its first and
//   last 6 characters in gold (a text of at most 12 characters wholly gold):
//   #F0B90B on dark surfaces, a deeper gold that reads on light ones.
// - TitleWithLeftLine: a black bar 4 wide of the given height, 8 from the
//   title (black 16 / 600 unless another size is given).
// - shortenWalletAddress: the trimmed text when at most 12 characters, else
//   its first 6, "···" and its last 4.

#include <QString>
#include <QWidget>

namespace qv::wallet {

[[nodiscard]] QString shortenWalletAddress(const QString &address);

class LetterAvatar : public QWidget
{
    Q_OBJECT
public:
    LetterAvatar(QString text, qreal radius, QWidget *parent = nullptr);

    // The character shown.
    QString letter() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    qreal m_radius;
};

class HighlightedAddress : public QWidget
{
    Q_OBJECT
public:
    HighlightedAddress(QString address, Qt::Alignment alignment = Qt::AlignLeft, qreal fontSize = 14,
                       QWidget *parent = nullptr);

    // The address as its three runs: yellow head, plain middle, yellow tail.
    struct Runs
    {
        QString head;
        QString middle;
        QString tail;
    };
    static Runs runsOf(const QString &address);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString html() const;

    QString m_address;
    Qt::Alignment m_alignment;
    qreal m_fontSize;
};

class TitleWithLeftLine : public QWidget
{
    Q_OBJECT
public:
    TitleWithLeftLine(QString title, int barHeight = 16, qreal fontSize = 16, int weight = 600,
                      QWidget *parent = nullptr);
    // A sheet's title in the pages' look (WalletStyle::Widgets::kSheetTitle).
    TitleWithLeftLine(QString title, QWidget *parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    int m_barHeight;
    qreal m_fontSize;
    int m_weight;
};

} // namespace qv::wallet
