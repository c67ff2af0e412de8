#include "app/web3/center/dapp_payment_sheet.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_look.h"
#include "app/web3/center/dapp_center_widgets.h"
#include "app/ui/dapp_theme.h"
#include "app/web3/center/dapp_visual_kit.h"

#include <QAbstractButton>
#include <QCoroSignal>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QColor dappPaymentSheetColor(QRgb rgba)
{
    return QColor::fromRgba(rgba);
}

QColor green(int alphaPercent = 100)
{
    QColor g = dappPaymentSheetColor(DappTheme::kPayGreen);
    g.setAlphaF(alphaPercent / 100.0);
    return g;
}

// A key of the number pad, 40 high: a digit (18 / 500) or a glyph on the panel fill.
AppButton *numberKey(const QString &label, const QString &glyph, QWidget *parent)
{
    AppButton::Style style;
    style.fill = &DappTheme::panel;
    style.hoverFill = &DappTheme::hoverBg;
    style.pressedFill = &DappTheme::hoverBg;
    style.foreground = &DappTheme::textPrimary;
    style.radius = 8;
    style.textSize = 18;
    style.weight = 500;
    style.iconGap = 0;
    auto *key = new AppButton(style, [label] { return label; }, parent);
    if (!glyph.isEmpty())
        key->setIconName(glyph, 20);
    key->setMinimumExtent(QSize(0, 40));
    key->setFixedHeight(40);
    key->setFocusPolicy(Qt::NoFocus);
    return key;
}

// The pay button: green, 44 high, 15 / 700; disabled, a pale green with the label a little faded (deep green
// on a light sheet).
AppButton *confirmPayButton(QWidget *parent)
{
    AppButton::Style style;
    style.fill = fixedColor(DappTheme::kPayGreen);
    // 32 % green once the label's fade (86 %) is laid over it too.
    style.disabledFill = fixedColor((DappTheme::kPayGreen & 0x00FFFFFF) | 0x5F000000);
    style.disabledOpacity = 219 / 255.0;
    style.foreground = &DappTheme::onFill;
    style.radius = 8;
    style.textSize = 15;
    style.weight = 700;
    auto *button = new AppButton(style, [] { return AppStrings::s(QStringLiteral("dapp.confirmPay")); }, parent);
    // Disabled on the pale green of a light sheet, the white label could not
    // be read: it takes a deep green there.
    QPointer<AppButton> self(button);
    button->setForeground([self] {
        return self && !self->isEnabled() && !AppTheme::isDark() ? QRgb(0xFF0E6B3E) : DappTheme::onFill();
    });
    button->setObjectName(QStringLiteral("dappConfirmPay"));
    button->setMinimumExtent(QSize(0, 44));
    button->setFixedHeight(44);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// Six slots, 44 high, 4 apart; filled ones tinted green with a dot.
class PinSlots : public QWidget
{
public:
    explicit PinSlots(QWidget *parent) : QWidget(parent) { setFixedHeight(44); }
    void set(int length, bool error)
    {
        m_length = length;
        m_error = error;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = (width() - 5 * 4.0) / 6;
        for (int i = 0; i < 6; ++i) {
            const QRectF r(i * (w + 4), 0, w, height());
            const bool filled = i < m_length;
            const bool active = i == m_length && m_length < 6;
            QColor border = filled || active ? green() : dappPaymentSheetColor(DappTheme::divider());
            if (m_error)
                border = dappPaymentSheetColor(DappTheme::kErrorRed);
            p.setPen(QPen(border, filled || active || m_error ? 1.4 : 1));
            p.setBrush(filled ? green(6) : dappPaymentSheetColor(DappTheme::surfaceAlt()));
            p.drawRoundedRect(r.adjusted(0.7, 0.7, -0.7, -0.7), 8, 8);
            if (filled) {
                p.setPen(Qt::NoPen);
                p.setBrush(dappPaymentSheetColor(DappTheme::textPrimary()));
                p.drawEllipse(r.center(), 5, 5);
            }
        }
    }

private:
    int m_length = 0;
    bool m_error = false;
};

DappPaymentSheet::DappPaymentSheet(QString amount, QString currency, QString dappName, QString subject, QWidget *parent)
    : QWidget(parent), m_amount(std::move(amount)), m_currency(std::move(currency)), m_name(std::move(dappName)),
      m_subject(std::move(subject))
{
    setObjectName(QStringLiteral("dappPaymentSheet"));
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *upper = new QWidget(this);
    auto *col = new QVBoxLayout(upper);
    col->setContentsMargins(24, 18, 24, 0);
    col->setSpacing(0);
    col->addWidget(dappLabel(QStringLiteral("dapp.payAmount"), 13, 400, &DappTheme::textSecondary, upper));
    col->addSpacing(4);
    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(6);
    TextLook big;
    big.size = 34;
    big.weight = 700;
    big.letterSpacing = -0.8;
    big.color = &DappTheme::textPrimary;
    auto *amountLabel = AppLabel::plain(amountText(), big, upper);
    amountLabel->setObjectName(QStringLiteral("dappPayAmount"));
    amountRow->addWidget(amountLabel, 0, Qt::AlignBottom);
    auto *cur = dappPlainLabel(currencyText(), 15, 500, &DappTheme::textSecondary, upper);
    cur->setObjectName(QStringLiteral("dappPayCurrency"));
    amountRow->addWidget(cur, 0, Qt::AlignBottom);
    amountRow->addStretch();
    col->addLayout(amountRow);
    col->addSpacing(12);

    // Payee and item rows in a bordered box.
    auto *info = new QWidget(upper);
    info->setObjectName(QStringLiteral("dappPayInfo"));
    auto *infoCol = new QVBoxLayout(info);
    infoCol->setContentsMargins(12, 8, 12, 8);
    infoCol->setSpacing(8);
    auto infoRow = [info, infoCol](const QString &key, const QString &value, const QString &name) {
        auto *row = new QHBoxLayout;
        auto *k = dappLabel(key, 13, 400, &DappTheme::textMuted, info);
        k->setFixedWidth(64);
        row->addWidget(k);
        auto *v = dappPlainLabel(value, 13, 500, &DappTheme::textPrimary, info);
        v->setObjectName(name);
        row->addWidget(v, 1);
        infoCol->addLayout(row);
    };
    infoRow(QStringLiteral("dapp.payee"), payeeText(), QStringLiteral("dappPayee"));
    auto *sep = new QWidget(info);
    sep->setFixedHeight(1);
    sep->installEventFilter(this);
    sep->setObjectName(QStringLiteral("dappPaySeparator"));
    infoCol->addWidget(sep);
    infoRow(QStringLiteral("dapp.goods"), subjectText(), QStringLiteral("dappPaySubject"));
    info->installEventFilter(this);
    col->addWidget(info);
    col->addSpacing(16);

    m_slots = new PinSlots(upper);
    m_slots->setObjectName(QStringLiteral("dappPinDots"));
    col->addWidget(m_slots);
    // The error red, paler on the dark sheet (4.5:1 on it).
    m_errorLine = dappPlainLabel(QString(), 12, 500, &DappTheme::error, upper);
    m_errorLine->setObjectName(QStringLiteral("dappPinError"));
    m_errorLine->setContentsMargins(0, 8, 0, 0);
    col->addWidget(m_errorLine);
    m_errorGap = new QWidget(upper);
    m_errorGap->setFixedHeight(20);
    col->addWidget(m_errorGap);
    col->addSpacing(14);
    auto *notice = new QHBoxLayout;
    notice->setSpacing(8);
    auto *shield = new QWidget(upper);
    shield->setFixedSize(18, 18);
    shield->setObjectName(QStringLiteral("dappPayShield"));
    shield->installEventFilter(this);
    notice->addWidget(shield, 0, Qt::AlignTop);
    auto *privacy = dappPlainLabel(privacyText(), 12, 400, &DappTheme::textSecondary, upper);
    privacy->setObjectName(QStringLiteral("dappPinPrivacy"));
    privacy->setWordWrap(true);
    notice->addWidget(privacy, 1);
    col->addLayout(notice);
    col->addSpacing(18);
    outer->addWidget(upper);

    auto *lower = new QWidget(this);
    lower->setObjectName(QStringLiteral("dappNumberPad"));
    lower->installEventFilter(this);
    auto *pad = new QVBoxLayout(lower);
    pad->setContentsMargins(10, 10, 10, 12);
    pad->setSpacing(6);
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    for (int d = 1; d <= 9; ++d) {
        auto *key = numberKey(QString::number(d), QString(), lower);
        key->setObjectName(QStringLiteral("dappKey%1").arg(d));
        connect(key, &QAbstractButton::clicked, this, [this, d] { appendDigit(d); });
        grid->addWidget(key, (d - 1) / 3, (d - 1) % 3);
    }
    auto *blank = new QWidget(lower);
    blank->setFixedHeight(40);
    grid->addWidget(blank, 3, 0);
    auto *zero = numberKey(QStringLiteral("0"), QString(), lower);
    zero->setObjectName(QStringLiteral("dappKey0"));
    connect(zero, &QAbstractButton::clicked, this, [this] { appendDigit(0); });
    grid->addWidget(zero, 3, 1);
    auto *erase = numberKey(QString(), QStringLiteral("backspace"), lower);
    erase->setObjectName(QStringLiteral("dappKeyDelete"));
    connect(erase, &QAbstractButton::clicked, this, &DappPaymentSheet::deleteDigit);
    grid->addWidget(erase, 3, 2);
    pad->addLayout(grid);
    m_confirm = confirmPayButton(lower);
    connect(m_confirm, &QAbstractButton::clicked, this, &DappPaymentSheet::confirm);
    pad->addWidget(m_confirm);
    outer->addWidget(lower);
    ThemeLook::follow(this, [this] { update(); });
    sync();
}

QString DappPaymentSheet::amountText() const
{
    return m_amount.isEmpty() ? QStringLiteral("--") : m_amount;
}

QString DappPaymentSheet::currencyText() const
{
    return m_currency.isEmpty() ? QStringLiteral("USDT") : m_currency;
}

QString DappPaymentSheet::payeeText() const
{
    return m_name.isEmpty() ? QStringLiteral("DApp") : m_name;
}

QString DappPaymentSheet::subjectText() const
{
    return m_subject.isEmpty() ? AppStrings::s(QStringLiteral("dapp.inAppPay")) : m_subject;
}

QString DappPaymentSheet::privacyText() const
{
    return AppStrings::f(QStringLiteral("dapp.pinPrivacy"), {{QStringLiteral("name"), payeeText()}});
}

void DappPaymentSheet::appendDigit(int digit)
{
    if (m_pin.size() >= 6 || digit < 0 || digit > 9)
        return;
    m_pin.append(QChar(u'0' + digit));
    m_error.clear();
    sync();
}

void DappPaymentSheet::deleteDigit()
{
    if (m_pin.isEmpty())
        return;
    m_pin.chop(1);
    m_error.clear();
    sync();
}

void DappPaymentSheet::confirm()
{
    if (m_pin.size() != 6) {
        m_error = AppStrings::s(QStringLiteral("dapp.payPinHint"));
        sync();
        return;
    }
    const QString pin = m_pin;
    m_pin.fill(QLatin1Char('0'));
    m_pin.clear();
    emit confirmed(pin);
}

void DappPaymentSheet::showRefusal(const QString &text)
{
    m_error = text;
    sync();
}

void DappPaymentSheet::sync()
{
    m_slots->set(int(m_pin.size()), !m_error.isEmpty());
    m_errorLine->setTextSource([text = m_error] { return text; });
    m_errorLine->setVisible(!m_error.isEmpty());
    m_errorGap->setVisible(m_error.isEmpty());
    m_confirm->setEnabled(m_pin.size() == 6);
}

bool DappPaymentSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return QWidget::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    const QString name = w->objectName();
    if (name == QLatin1String("dappPaySeparator")) {
        p.fillRect(w->rect(), dappPaymentSheetColor(DappTheme::divider()));
    } else if (name == QLatin1String("dappPayInfo")) {
        p.setPen(QPen(dappPaymentSheetColor(DappTheme::divider()), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    } else if (name == QLatin1String("dappPayShield")) {
        AppIcons::paintNamed(p, w->rect(), QStringLiteral("verified_user"), dappPaymentSheetColor(DappTheme::success()));
    } else if (name == QLatin1String("dappNumberPad")) {
        p.fillRect(w->rect(), dappPaymentSheetColor(DappTheme::bg()));
    }
    return false;
}

void DappPaymentSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QPointer<DappPaymentSheet> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->setFocus();
    });
}

void DappPaymentSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Backspace) {
        deleteDigit();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_pin.size() == 6)
            confirm();
        return;
    }
    const QString text = event->text();
    if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9') {
        appendDigit(text[0].unicode() - u'0');
        return;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        appendDigit(key - Qt::Key_0);
        return;
    }
    QWidget::keyPressEvent(event);
}

DappPaymentSheet *DappPaymentSheet::open(QWidget *context, const QString &amount, const QString &currency,
                                         const QString &dappName, const QString &subject,
                                         std::function<void(std::optional<QString>)> done, const QString &refusal)
{
    auto *sheet = new DappPaymentSheet(amount, currency, dappName, subject);
    if (!refusal.isEmpty())
        sheet->showRefusal(refusal);
    ProfileChromeDialogFrame *frame = ProfileChromeDialogFrame::open(context, AppStrings::s(QStringLiteral("dapp.payTitle")), sheet,
                                                            400, 0, {}, DappTheme::barrier());
    frame->setColors(&DappTheme::panel, &DappTheme::textPrimary);
    sheet->m_frame = frame;
    auto answered = std::make_shared<bool>(false);
    connect(sheet, &DappPaymentSheet::confirmed, frame, [frame, answered, done](const QString &pin) {
        if (*answered)
            return;
        *answered = true;
        if (done)
            done(pin);
        frame->closeDialog();
    });
    connect(frame, &ProfileChromeDialogFrame::closed, frame, [answered, done] {
        if (*answered)
            return;
        *answered = true;
        if (done)
            done(std::nullopt);
    });
    return sheet;
}

QCoro::Task<std::optional<QString>> DappPaymentSheet::show(QWidget *context, QString amount, QString currency,
                                                            QString dappName, QString subject, QString refusal)
{
    auto result = std::make_shared<std::optional<QString>>();
    DappPaymentSheet *sheet = open(
        context, amount, currency, dappName, subject, [result](std::optional<QString> pin) { *result = pin; },
        refusal);
    QPointer<ProfileChromeDialogFrame> frame = sheet->frame();
    if (frame && !frame->isClosed()) {
        auto closed = qCoro(frame.data(), &ProfileChromeDialogFrame::closed); // named: g++ 12 and temporary awaiters
        co_await closed;
    }
    co_return *result;
}
