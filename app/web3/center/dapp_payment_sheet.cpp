/*
 * Collects a six-digit PIN for a payment and hands it to the caller at most once, or hands over
 * nothing when the dialog is dismissed. The on-screen keys and the keyboard both go through
 * appendDigit() and deleteDigit(), which change m_pin, drop the error text and call sync() to
 * bring slots, error line and pay button into step. confirm() emits the PIN, and open() turns that
 * signal or the frame's closing into a single callback. show() wraps open() in a coroutine that
 * waits until the frame is closed.
 */
#include "app/web3/center/dapp_payment_sheet.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_look.h"
#include "app/web3/center/dapp_center_widgets.h"
#include "app/ui/dapp_theme.h"
#include "app/web3/center/center_style.h"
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
    // Percent becomes the 0 to 1 range that setAlphaF() takes, so the default of 100 gives the
    // opaque colour.
    g.setAlphaF(alphaPercent / 100.0);
    return g;
}

// A key of the number pad: a digit or a glyph on the panel fill.
AppButton *numberKey(const QString &label, const QString &glyph, QWidget *parent)
{
    auto *key = new AppButton(Web3Style::Payment::kKey, [label] { return label; }, parent);
    if (!glyph.isEmpty())
        key->setIconName(glyph, Web3Style::Payment::kKeyGlyph);
    key->setMinimumExtent(QSize(0, Web3Style::Payment::kKeyHeight));
    key->setFixedHeight(Web3Style::Payment::kKeyHeight);
    // Clicking a key must not take the focus from the sheet, or keyPressEvent() would stop
    // receiving typed digits.
    key->setFocusPolicy(Qt::NoFocus);
    return key;
}

// The pay button (see Web3Style::Payment).
AppButton *confirmPayButton(QWidget *parent)
{
    using namespace Web3Style::Payment;
    AppButton::Style style;
    style.fill = fixedColor(DappTheme::kPayGreen);
    style.disabledFill = fixedColor(kPayDisabledFill);
    style.disabledOpacity = kPayDisabledOpacity;
    style.foreground = &DappTheme::onFill;
    style.radius = kPayRadius;
    style.textSize = kPayText;
    style.weight = kPayWeight;
    auto *button = new AppButton(style, [] { return AppStrings::s(QStringLiteral("dapp.confirmPay")); }, parent);
    // The ink is picked when the function is called, so it can follow a theme switch while the
    // button exists.
    button->setDisabledForeground([] { return AppTheme::isDark() ? DappTheme::onFill() : kPayDisabledInkOnLight; });
    button->setObjectName(QStringLiteral("dappConfirmPay"));
    button->setMinimumExtent(QSize(0, kPayHeight));
    button->setFixedHeight(kPayHeight);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The PIN's slots side by side; filled ones tinted green with a dot.
class PinSlots : public QWidget
{
public:
    explicit PinSlots(QWidget *parent) : QWidget(parent) { setFixedHeight(Web3Style::Payment::kSlotHeight); }
    void set(int length, bool error)
    {
        // Only the count and an error flag reach this widget, never the digits themselves, so
        // nothing here could draw them.
        m_length = length;
        m_error = error;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        using namespace Web3Style::Payment;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gaps are taken off first and the rest is shared equally, so the slots fill the full
        // width whatever the dialog's size.
        const qreal w = (width() - (kSlots - 1) * kSlotGap) / kSlots;
        for (int i = 0; i < kSlots; ++i) {
            const QRectF r(i * (w + kSlotGap), 0, w, height());
            // With two digits entered, slots 0 and 1 are filled and slot 2 is the active one
            // waiting for input. With all slots filled, no index matches and none is active.
            const bool filled = i < m_length;
            const bool active = i == m_length && m_length < kSlots;
            QColor border = filled || active ? green() : dappPaymentSheetColor(DappTheme::divider());
            // An error overrides the border of every slot, filled or not, while the fill still
            // shows how many digits are in.
            if (m_error)
                border = dappPaymentSheetColor(DappTheme::kErrorRed);
            p.setPen(QPen(border, filled || active || m_error ? kSlotActivePen : kSlotPen));
            p.setBrush(filled ? green(kSlotFillAlpha) : dappPaymentSheetColor(DappTheme::surfaceAlt()));
            // Half of the wider pen is used for both pen widths, so the stroke stays inside the
            // slot and the outline does not shift when a slot becomes active.
            const qreal inset = kSlotActivePen / 2;
            p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), kSlotRadius, kSlotRadius);
            if (filled) {
                p.setPen(Qt::NoPen);
                p.setBrush(dappPaymentSheetColor(DappTheme::textPrimary()));
                p.drawEllipse(r.center(), kSlotDot, kSlotDot);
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

    outer->addWidget(buildUpper());
    outer->addWidget(buildPad());
    ThemeLook::follow(this, [this] { update(); });
    // Must come last: sync() uses the slots, error line and gap made by buildUpper() and the pay
    // button made by buildPad().
    sync();
}

// The amount, the payee and item, the PIN's slots with their error line and the privacy notice.
QWidget *DappPaymentSheet::buildUpper()
{
    using namespace Web3Style::Payment;
    auto *upper = new QWidget(this);
    auto *col = new QVBoxLayout(upper);
    col->setContentsMargins(kPadding);
    col->setSpacing(0);
    col->addWidget(dappLabel(QStringLiteral("dapp.payAmount"), kAmountLabel, upper));
    col->addSpacing(kAmountGap);
    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(kAmountSpacing);
    auto *amountLabel = dappPlainLabel(amountText(), kAmount, upper);
    amountLabel->setObjectName(QStringLiteral("dappPayAmount"));
    amountRow->addWidget(amountLabel, 0, Qt::AlignBottom);
    auto *cur = dappPlainLabel(currencyText(), kCurrency, upper);
    cur->setObjectName(QStringLiteral("dappPayCurrency"));
    amountRow->addWidget(cur, 0, Qt::AlignBottom);
    amountRow->addStretch();
    col->addLayout(amountRow);
    col->addSpacing(kInfoGap);
    col->addWidget(buildInfo(upper));
    col->addSpacing(kSlotsGap);

    m_slots = new PinSlots(upper);
    m_slots->setObjectName(QStringLiteral("dappPinDots"));
    col->addWidget(m_slots);
    m_errorLine = dappPlainLabel(QString(), kError, upper);
    m_errorLine->setObjectName(QStringLiteral("dappPinError"));
    m_errorLine->setContentsMargins(kErrorPadding);
    col->addWidget(m_errorLine);
    // Stands in for the error line while there is no error. sync() shows exactly one of the two.
    m_errorGap = new QWidget(upper);
    m_errorGap->setFixedHeight(kErrorGap);
    col->addWidget(m_errorGap);
    col->addSpacing(kNoticeGap);
    auto *notice = new QHBoxLayout;
    notice->setSpacing(kNoticeSpacing);
    auto *shield = new QWidget(upper);
    shield->setFixedSize(kShield, kShield);
    shield->setObjectName(QStringLiteral("dappPayShield"));
    // A plain widget with no painting of its own. eventFilter() recognises it by its object name
    // and draws the icon, so renaming it here alone would leave it blank.
    shield->installEventFilter(this);
    notice->addWidget(shield, 0, Qt::AlignTop);
    auto *privacy = dappPlainLabel(privacyText(), kPrivacy, upper);
    privacy->setObjectName(QStringLiteral("dappPinPrivacy"));
    privacy->setWordWrap(true);
    notice->addWidget(privacy, 1);
    col->addLayout(notice);
    col->addSpacing(kPadGap);
    return upper;
}

// The payee and item rows in a bordered box.
QWidget *DappPaymentSheet::buildInfo(QWidget *upper)
{
    using namespace Web3Style::Payment;
    auto *info = new QWidget(upper);
    info->setObjectName(QStringLiteral("dappPayInfo"));
    auto *infoCol = new QVBoxLayout(info);
    infoCol->setContentsMargins(kInfoPadding);
    infoCol->setSpacing(kInfoSpacing);
    // Adds one line with a translated key on the left and the plain value on the right. The fixed
    // key width makes the values of both rows start at the same x, and the object name goes on the
    // value label.
    auto infoRow = [info, infoCol](const QString &key, const QString &value, const QString &name) {
        auto *row = new QHBoxLayout;
        auto *k = dappLabel(key, kInfoKey, info);
        k->setFixedWidth(kInfoKeyWidth);
        row->addWidget(k);
        auto *v = dappPlainLabel(value, kInfoValue, info);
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
    // The border is drawn by eventFilter() before the box's own paint, and the rows are child
    // widgets that paint above it.
    info->installEventFilter(this);
    return info;
}

// The number pad: three rows of digits, then 0 and the delete key, then the pay button.
QWidget *DappPaymentSheet::buildPad()
{
    using namespace Web3Style::Payment;
    auto *lower = new QWidget(this);
    lower->setObjectName(QStringLiteral("dappNumberPad"));
    lower->installEventFilter(this);
    auto *pad = new QVBoxLayout(lower);
    pad->setContentsMargins(kPadPadding);
    pad->setSpacing(kPadSpacing);
    auto *grid = new QGridLayout;
    grid->setSpacing(kPadSpacing);
    for (int d = 1; d <= 9; ++d) {
        auto *key = numberKey(QString::number(d), QString(), lower);
        key->setObjectName(QStringLiteral("dappKey%1").arg(d));
        connect(key, &QAbstractButton::clicked, this, [this, d] { appendDigit(d); });
        // Digits run left to right from the top: 5 gives row 4 / 3 = 1 and column 4 % 3 = 1, the
        // centre, and 7 gives row 2, column 0.
        grid->addWidget(key, (d - 1) / 3, (d - 1) % 3);
    }
    // Holds the cell left of 0 in the last row, at the height of a key, so that 0 sits in the
    // middle column below 8.
    auto *blank = new QWidget(lower);
    blank->setFixedHeight(kKeyHeight);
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
    // A click can only arrive with six digits entered, because sync() keeps the button disabled at
    // any other length.
    connect(m_confirm, &QAbstractButton::clicked, this, &DappPaymentSheet::confirm);
    pad->addWidget(m_confirm);
    return lower;
}

QString DappPaymentSheet::amountText() const
{
    // The amount is shown exactly as passed in, with no parsing or rounding. Only an empty string
    // is replaced.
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
    // Goes through payeeText() so that the notice names the same payee as the summary row,
    // fallback included.
    return AppStrings::f(QStringLiteral("dapp.pinPrivacy"), {{QStringLiteral("name"), payeeText()}});
}

void DappPaymentSheet::appendDigit(int digit)
{
    // A seventh digit or a value outside 0 to 9 is ignored entirely, which also leaves the current
    // error text in place.
    if (m_pin.size() >= 6 || digit < 0 || digit > 9)
        return;
    // The digit is stored as its character: 7 is added to the code of '0' and gives '7'.
    m_pin.append(QChar(u'0' + digit));
    m_error.clear();
    sync();
}

void DappPaymentSheet::deleteDigit()
{
    // With nothing to delete, a refusal text stays readable instead of being cleared by a stray
    // Backspace.
    if (m_pin.isEmpty())
        return;
    m_pin.chop(1);
    m_error.clear();
    sync();
}

void DappPaymentSheet::confirm()
{
    // The button and the Enter key both require six digits already, so this branch serves direct
    // callers. It keeps the digits entered so far and only adds the hint.
    if (m_pin.size() != 6) {
        m_error = AppStrings::s(QStringLiteral("dapp.payPinHint"));
        sync();
        return;
    }
    // The signal carries this local string because m_pin is emptied before the emit. A slot that
    // asks the sheet for length() therefore gets 0.
    const QString pin = m_pin;
    m_pin.fill(QLatin1Char('0'));
    m_pin.clear();
    emit confirmed(pin);
}

void DappPaymentSheet::showRefusal(const QString &text)
{
    // Leaves the entered digits alone. The text stays until appendDigit() or deleteDigit() makes a
    // change, or confirm() replaces it with the hint.
    m_error = text;
    sync();
}

void DappPaymentSheet::sync()
{
    // The single place where state reaches the widgets, so any method that changes m_pin or
    // m_error has to call it afterwards. An empty m_error is what means "no error": it selects the
    // slot colours and decides whether the line or the gap is visible.
    m_slots->set(int(m_pin.size()), !m_error.isEmpty());
    // The text is captured by value, so the label keeps showing this message until the next sync()
    // gives it another source.
    m_errorLine->setTextSource([text = m_error] { return text; });
    m_errorLine->setVisible(!m_error.isEmpty());
    m_errorGap->setVisible(m_error.isEmpty());
    m_confirm->setEnabled(m_pin.size() == 6);
}

bool DappPaymentSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return QWidget::eventFilter(watched, event);
    // The cast relies on the filter being installed only on widgets, as buildUpper(), buildInfo()
    // and buildPad() do.
    auto *w = static_cast<QWidget *>(watched);
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    const QString name = w->objectName();
    if (name == QLatin1String("dappPaySeparator")) {
        p.fillRect(w->rect(), dappPaymentSheetColor(DappTheme::divider()));
    } else if (name == QLatin1String("dappPayInfo")) {
        p.setPen(QPen(dappPaymentSheetColor(DappTheme::divider()), 1));
        p.setBrush(Qt::NoBrush);
        // The inset of half a pixel puts the centre of the 1 wide pen on pixel centres, so the
        // border is crisp and not cut off at the widget's edge.
        p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), Web3Style::Payment::kInfoRadius, Web3Style::Payment::kInfoRadius);
    } else if (name == QLatin1String("dappPayShield")) {
        AppIcons::paintNamed(p, w->rect(), QStringLiteral("verified_user"), dappPaymentSheetColor(DappTheme::success()));
    } else if (name == QLatin1String("dappNumberPad")) {
        p.fillRect(w->rect(), dappPaymentSheetColor(DappTheme::bg()));
    }
    // The event goes on to the widget after this drawing, so its own paint and its children come
    // on top of the fill or border.
    return false;
}

void DappPaymentSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QPointer<DappPaymentSheet> self(this);
    // Focus is asked for on the next turn of the event loop, once the show has run its course.
    // Without it, digits typed before any click would not reach keyPressEvent().
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->setFocus();
    });
}

void DappPaymentSheet::keyPressEvent(QKeyEvent *event)
{
    // A held key counts once. The repeats are accepted, not passed on, so that they do not travel
    // to a parent widget either.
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
        // Enter with fewer than six digits is swallowed without showing the hint that confirm()
        // would give.
        if (m_pin.size() == 6)
            confirm();
        return;
    }
    const QString text = event->text();
    if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9') {
        appendDigit(text[0].unicode() - u'0');
        return;
    }
    // Covers key events whose text is not a single digit but whose key code is one, for example
    // when a modifier changes the text. Key_4 minus Key_0 gives 4.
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
    // Possible before the frame exists, because the constructor has already built the error line
    // and slots.
    if (!refusal.isEmpty())
        sheet->showRefusal(refusal);
    ProfileChromeDialogFrame *frame = ProfileChromeDialogFrame::open(context, AppStrings::s(QStringLiteral("dapp.payTitle")), sheet,
                                                            Web3Style::Payment::kWidth, 0, {}, DappTheme::barrier());
    frame->setColors(&DappTheme::panel, &DappTheme::textPrimary);
    sheet->m_frame = frame;
    // Shared by both handlers so that the callback runs at most once, whichever signal comes
    // first. Both connections use the frame as context and end with it.
    auto answered = std::make_shared<bool>(false);
    connect(sheet, &DappPaymentSheet::confirmed, frame, [frame, answered, done](const QString &pin) {
        if (*answered)
            return;
        *answered = true;
        if (done)
            done(pin);
        // Comes after the answer is marked and delivered, so the closed handler finds the flag set
        // and does not report a missing PIN on top.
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
    // Held jointly by this coroutine and the callback, so the answer outlives the sheet and its
    // frame. It stays empty unless a PIN is confirmed.
    auto result = std::make_shared<std::optional<QString>>();
    DappPaymentSheet *sheet = open(
        context, amount, currency, dappName, subject, [result](std::optional<QString> pin) { *result = pin; },
        refusal);
    QPointer<ProfileChromeDialogFrame> frame = sheet->frame();
    // Waiting for a signal that has already been sent would never end, so a frame that is gone or
    // closed goes straight to the result.
    if (frame && !frame->isClosed()) {
        auto closed = qCoro(frame.data(), &ProfileChromeDialogFrame::closed); // named: g++ 12 and temporary awaiters
        co_await closed;
    }
    // The callback has stored its value by now: a confirmed PIN is written before the frame is
    // told to close, and the handler for a dismissal was connected ahead of this wait. Neither
    // sheet nor frame is touched after the wait.
    co_return *result;
}
