#pragma once

// The fee block of the transfer page (TransferFeeSection: header with the
// countdown, explanation box, the chosen tier or "Calculating Gas Fee"), one
// tier's card (TransferFeeContent, compact on the page, selectable in the
// sheet) and the tier sheet (NetworkFeeDialog). Colours are the mobile tones.

#include "app/wallet/services/transfer/transfer_rules.h"

#include "app/ui/app_tap_area.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

class AppCard;

namespace qv::wallet {


// A tier's card: a tap area outlined in the divider colour (compact) or, in
// the sheet, outlined quietly and filled with the soft accent once chosen.
class TransferFeeContent : public AppTapArea
{
    Q_OBJECT
public:
    TransferFeeContent(NetworkFeeOptionSpeed option, bool selected, bool compact, QWidget *parent = nullptr);
    const NetworkFeeOptionSpeed &option() const { return m_option; }
    void setOption(const NetworkFeeOptionSpeed &option);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The texts it shows (tests): estimated coin / USD, max coin / USD.
    QString estimatedCoinText() const;
    QString estimatedUsdText() const;
    QString maxCoinText() const;
    QString maxUsdText() const;

protected:
    void paintContent(QPainter &painter) override;

private:
    void syncText();
    void syncLook();

    NetworkFeeOptionSpeed m_option;
    bool m_selected;
    bool m_compact;
};

class TransferFeeSection : public QWidget
{
    Q_OBJECT
public:
    explicit TransferFeeSection(std::function<void()> onTap, std::function<void()> onExplanationOpened = {},
                                std::function<void()> onExplanationClosed = {}, QWidget *parent = nullptr);
    void setFee(const std::optional<NetworkFeeOptionSpeed> &selectedFee, const QString &countdownText);
    bool explanationShown() const;
    void toggleExplanation();
    QString countdownText() const;
    // The chosen tier's card (hidden or null while "Calculating Gas Fee" shows).
    TransferFeeContent *card() const { return m_card; }

private:
    std::function<void()> m_onTap;
    std::function<void()> m_onOpened;
    std::function<void()> m_onClosed;
    QLabel *m_countdown;
    AppCard *m_explanation;
    QVBoxLayout *m_content;
    QWidget *m_calculating;
    TransferFeeContent *m_card = nullptr;
};

class NetworkFeeDialog : public QWidget
{
    Q_OBJECT
public:
    NetworkFeeDialog(std::optional<NetworkFeeOptionSpeed> selected, NetworkFeeOptions options,
                     QWidget *parent = nullptr);
    const std::optional<NetworkFeeOptionSpeed> &current() const { return m_current; }
    void choose(int index);
    QList<TransferFeeContent *> cards() const { return m_cards; }

    // The confirmed tier, or none when cancelled or dismissed.
    static QCoro::Task<std::optional<NetworkFeeOptionSpeed>> show(QWidget *context,
                                                                  std::optional<NetworkFeeOptionSpeed> selected,
                                                                  NetworkFeeOptions options);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    std::optional<NetworkFeeOptionSpeed> m_current;
    NetworkFeeOptions m_options;
    QList<TransferFeeContent *> m_cards;
    QAbstractButton *m_confirm;
};

} // namespace qv::wallet
