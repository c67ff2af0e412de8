/*
 * Quizzes the user on the words of the phrase before the backup counts as confirmed. The
 * constructor builds the lasting frame, and m_items holds the whole quiz: regenerate() replaces
 * it, pick() writes the chosen word into it, and rebuild() redraws the cards and the bottom button
 * from it. A wrong choice leads, after a delay, to a new quiz. With all answers right, the button
 * runs onConfirmPressed(), which awaits the flow's callback and then opens the success dialog.
 */
#include "app/wallet/pages/create/confirm_mnemonic_page.h"

#include "app/wallet/pages/create/create_style.h"

#include "app/ui/app_card.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_button.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_page_frame.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/storage/keys/bip39.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// A word offered for a question: the picked one filled with the accent.
AppButton *optionButton(const QString &word, bool picked, QWidget *parent)
{
    // The two looks differ only in colours; radius, weight and margins are equal, so picking a
    // word does not shift the row.
    const AppButton::Style &look = picked ? WalletStyle::Create::kPickedOption : WalletStyle::Create::kOption;
    auto *option = new AppButton(look, [word] { return word; }, parent);
    option->setMinimumExtent(QSize(0, WalletStyle::Create::kOptionHeight));
    option->setFixedHeight(WalletStyle::Create::kOptionHeight);
    option->setHorizontalPadding(WalletStyle::Create::kOptionPadding);
    option->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return option;
}

} // namespace

ConfirmMnemonicPage::ConfirmMnemonicPage(QStringList words, BackupCallback onConfirm, QWidget *parent)
    : QWidget(parent), m_words(std::move(words)), m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("confirm-mnemonic"));
    // The full English list goes to the quiz generator next to the phrase itself. The words are
    // plain ASCII, so Latin-1 loses nothing, and the size is passed because a string_view need not
    // end in a null.
    for (std::string_view w : bip39::englishWords())
        m_allWords.append(QString::fromLatin1(w.data(), qsizetype(w.size())));
    m_random = MnemonicQuiz::randomFrom();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new WalletPageFrame(wt(u"backup_wallet"), MobileTone::color(&MobileTone::fill), this);
    layout->addWidget(frame);
    QVBoxLayout *body = frame->body();
    body->setContentsMargins(WalletStyle::Create::kQuizMargins);
    body->addWidget(plainLabel(wt(u"confirm_mnemonic"), WalletStyle::Create::kQuizTitle));
    body->addSpacing(WalletStyle::Create::kQuizTitleGap);
    body->addWidget(plainLabel(wt(u"confirm_mnemonic_hint"), WalletStyle::Create::kQuizHint));
    body->addSpacing(WalletStyle::Create::kQuizQuestionsGap);
    m_questions = new QWidget(frame->bodyWidget());
    // Installs itself as the container's layout; rebuild() casts it back to QVBoxLayout, so the
    // type here and there must agree.
    new QVBoxLayout(m_questions);
    m_questions->layout()->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_questions);
    body->addStretch(1);
    m_confirm = nextBottomButton(wt(u"confirm_button"), {});
    m_confirm->setObjectName(QStringLiteral("quiz-confirm"));
    frame->addBottom(m_confirm);
    // Must stay last: it reads m_words, m_allWords and m_random, and rebuild() uses m_questions
    // and m_confirm.
    regenerate();
}

void ConfirmMnemonicPage::setRandom(MnemonicQuiz::Random random)
{
    m_random = std::move(random);
    regenerate();
}

// The signal comes after the redraw, so a receiver already sees the new questions and their
// buttons.
void ConfirmMnemonicPage::regenerate()
{
    m_items = MnemonicQuiz::generate(m_words, m_allWords, m_random);
    rebuild();
    emit quizRegenerated();
}

void ConfirmMnemonicPage::rebuild()
{
    auto *box = static_cast<QVBoxLayout *>(m_questions->layout());
    // takeAt() gives null once the layout is empty, which ends the loop. It also hands over the
    // item, and deleting that does not delete its widget, so both are released separately.
    while (QLayoutItem *item = box->takeAt(0)) {
        // A click on an old option may be what rebuilds: it goes later, but
        // it leaves the page now (out of the layout it would be drawn over
        // the new questions until then).
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    for (int q = 0; q < m_items.size(); ++q) {
        const MnemonicVerificationItem &item = m_items[q];
        auto *card = new QWidget(m_questions);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(WalletStyle::Create::kQuestionMargins);
        column->setSpacing(WalletStyle::Create::kQuestionSpacing);
        column->addWidget(plainLabel(walletStrings()->mnemonicNumber(item.position), WalletStyle::Create::kQuestion, card));
        auto *row = new QHBoxLayout;
        // Each word has a margin of 4 on both sides, so neighbours stand 4 + 4 = 8 apart. The
        // row's -4 cancels the outer margins and lines the first and last word up with the
        // question's text.
        row->setContentsMargins(-WalletStyle::Create::kOptionPadding, 0, -WalletStyle::Create::kOptionPadding, 0);
        row->setSpacing(0);
        for (int o = 0; o < item.options.size(); ++o) {
            const QString word = item.options[o];
            auto *option = optionButton(word, item.selectedWord == word, card);
            option->setObjectName(QStringLiteral("quiz-%1-%2").arg(q).arg(o));
            // Captures the index and a copy of the word, not the item, because m_items may be
            // replaced while the button still exists.
            connect(option, &QAbstractButton::clicked, this, [this, q, word] { pick(q, word); });
            row->addWidget(option, 1);
        }
        column->addLayout(row);
        box->addWidget(card);
    }
    if (isAllCorrect())
        setBottomAction(m_confirm, [this] {
            // The lambda captures nothing and takes the page as a parameter: parameters are kept
            // in the coroutine's frame, while captures would die with the temporary lambda at the
            // first suspension.
            [](QPointer<ConfirmMnemonicPage> self) -> QCoro::Task<void> {
                if (self)
                    co_await self->onConfirmPressed();
            }(this);
        });
    else
        setBottomAction(m_confirm, {});
}

void ConfirmMnemonicPage::pick(int question, const QString &word)
{
    if (question < 0 || question >= m_items.size())
        return;
    m_items[question].selectedWord = word;
    rebuild();
    if (!MnemonicQuiz::hasWrongSelection(m_items))
        return;
    QPointer<ConfirmMnemonicPage> self(this);
    // The delay leaves the wrong pick visible for a moment. With the page as context, the timer is
    // dropped if the page is destroyed first.
    QTimer::singleShot(wrongPickDelay, this, [self] {
        if (!self)
            return;
        self->regenerate();
        AppSnackBar::show(self, wt(u"select_error_random"), 1000);
    });
}

QCoro::Task<void> ConfirmMnemonicPage::onConfirmPressed()
{
    if (!isAllCorrect() || !m_onConfirm)
        co_return;
    QPointer<ConfirmMnemonicPage> self(this);
    // A copy in the coroutine's frame, so the callback stays alive even if the page and its member
    // go away during the wait.
    const BackupCallback confirm = m_onConfirm;
    const bool ok = co_await confirm(this, m_words);
    // The page may have been closed while the callback ran, so self is tested before any member is
    // touched again.
    if (!ok || !self)
        co_return;
    QPointer<QWidget> page(this);
    BackupSuccessDialog::show(this, [page] {
        if (page)
            pageUntil(page, QString::fromLatin1(WalletRoutes::kHomeMain));
    });
}

} // namespace qv::wallet
