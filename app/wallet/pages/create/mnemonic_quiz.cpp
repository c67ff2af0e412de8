/*
 * Builds the questions that check whether a phrase was written down, and judges the answers.
 * Positions, decoys and option order all come from one injected random function, so a fixed seed
 * repeats the quiz as long as the order of the draws stays the same. The answers are read from
 * each item's selectedWord, where empty means not answered yet.
 */
#include "app/wallet/pages/create/mnemonic_quiz.h"

#include <QRandomGenerator>
#include <QSet>

#include <memory>

namespace qv::wallet {

namespace {

void shuffle(QList<int> &list, const MnemonicQuiz::Random &random)
{
    // A Fisher-Yates shuffle: the bound i + 1 lets an element stay where it is, which an even
    // spread over all orders needs.
    for (int i = int(list.size()) - 1; i > 0; --i)
        list.swapItemsAt(i, random(i + 1));
}

void shuffle(QStringList &list, const MnemonicQuiz::Random &random)
{
    for (int i = int(list.size()) - 1; i > 0; --i)
        list.swapItemsAt(i, random(i + 1));
}

} // namespace

QList<MnemonicVerificationItem> MnemonicQuiz::generate(const QStringList &words, const QStringList &allWords,
                                                       const Random &random)
{
    QList<int> positions;
    for (int i = 0; i < words.size(); ++i)
        positions.append(i);
    shuffle(positions, random);
    positions = positions.mid(0, 3);

    QSet<QString> excluded;
    // Words are excluded by value, so a word asked in one question cannot be a decoy in another.
    // Phrase words that are not asked may still appear as decoys.
    for (int p : positions)
        excluded.insert(words[p]);
    QStringList candidates;
    for (const QString &w : allWords)
        if (!excluded.contains(w))
            candidates.append(w);
    QStringList decoys;
    while (decoys.size() < 6 && !candidates.isEmpty()) {
        const int index = random(int(candidates.size()));
        // takeAt removes the pick from the candidates, so the same entry is not drawn twice.
        decoys.append(candidates.takeAt(index));
    }

    QList<MnemonicVerificationItem> items;
    for (int q = 0; q < positions.size(); ++q) {
        MnemonicVerificationItem item;
        item.position = positions[q] + 1;
        item.correctWord = words[positions[q]];
        // Question q takes decoys 2q and 2q + 1, so q = 2 uses the last two of six. With too few
        // decoys the correct word is the only option.
        if (2 * q + 1 < decoys.size())
            item.options = {decoys[2 * q], decoys[2 * q + 1]};
        item.options.append(item.correctWord);
        shuffle(item.options, random);
        items.append(item);
    }
    return items;
}

bool MnemonicQuiz::isAllCorrect(const QList<MnemonicVerificationItem> &items)
{
    for (const MnemonicVerificationItem &item : items)
        if (item.selectedWord.isEmpty() || item.selectedWord != item.correctWord)
            return false;
    // An empty quiz does not count as passed.
    return !items.isEmpty();
}

bool MnemonicQuiz::hasWrongSelection(const QList<MnemonicVerificationItem> &items)
{
    for (const MnemonicVerificationItem &item : items)
        if (!item.selectedWord.isEmpty() && item.selectedWord != item.correctWord)
            return true;
    return false;
}

MnemonicQuiz::Random MnemonicQuiz::randomFrom(std::optional<quint32> seed)
{
    if (!seed)
        return [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };
    // Copies of the returned function share this generator and continue one sequence instead of
    // each restarting it.
    auto generator = std::make_shared<QRandomGenerator>(*seed);
    return [generator](int bound) { return int(generator->bounded(bound)); };
}

} // namespace qv::wallet
