#pragma once

// The phrase quiz: three positions of the phrase, each with three options
// (the asked word and two decoys from the BIP-39 English list). The decoys
// are six distinct words, none of them one of the three asked words.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qv::wallet {

struct MnemonicVerificationItem
{
    int position = 0; // 1-based
    QString correctWord;
    QStringList options;
    QString selectedWord;
};

class MnemonicQuiz
{
public:
    // A uniformly random integer in [0, bound).
    using Random = std::function<int(int bound)>;

    static QList<MnemonicVerificationItem> generate(const QStringList &words, const QStringList &allWords,
                                                    const Random &random);

    static bool isAllCorrect(const QList<MnemonicVerificationItem> &items);
    static bool hasWrongSelection(const QList<MnemonicVerificationItem> &items);

    // A generator seeded with `seed`; QRandomGenerator::global() when none.
    static Random randomFrom(std::optional<quint32> seed = std::nullopt);
};

} // namespace qv::wallet
