#pragma once

// The quiz page: three questions; a wrong pick replaces the whole quiz after
// wrongPickDelay (500 ms) with the snack bar "select_error_random"; Confirm
// (enabled while all three are right) runs the flow's confirmation and, on
// success, shows the success dialog whose "Complete" returns to the home.

#include "app/wallet/pages/create/backup_flow.h"
#include "app/wallet/pages/create/mnemonic_quiz.h"

#include <chrono>

namespace qv::wallet {

class ConfirmMnemonicPage : public QWidget
{
    Q_OBJECT
public:
    ConfirmMnemonicPage(QStringList words, BackupCallback onConfirm, QWidget *parent = nullptr);

    // The random source of the next quizzes (tests seed it); regenerates now.
    void setRandom(MnemonicQuiz::Random random);

    const QList<MnemonicVerificationItem> &questions() const { return m_items; }
    bool isAllCorrect() const { return MnemonicQuiz::isAllCorrect(m_items); }
    void pick(int question, const QString &word);
    AppButton *confirmButton() const { return m_confirm; }
    QCoro::Task<void> onConfirmPressed();

    std::chrono::milliseconds wrongPickDelay{500};

signals:
    void quizRegenerated();

private:
    void regenerate();
    void rebuild();

    QStringList m_words;
    BackupCallback m_onConfirm;
    QStringList m_allWords;
    MnemonicQuiz::Random m_random;
    QList<MnemonicVerificationItem> m_items;
    QWidget *m_questions;
    AppButton *m_confirm;
};

} // namespace qv::wallet
