/*
 * Judges the text typed into the phrase and key fields and builds the default account names. The
 * functions keep no state, so a page can run them on every keystroke. The phrase checks build on
 * one another: the word count and the word-list lookup come first, and the BIP-39 checksum is
 * tested only once both pass.
 */
#include "app/wallet/pages/create/import_rules.h"

#include "app/wallet/storage/keys/bip39.h"
#include "app/wallet/storage/keys/core_private_key.h"
#include "app/wallet/storage/keys/hex_codec.h"

#include <QRegularExpression>

namespace qv::wallet::ImportRules {

bool acceptsPhraseEdit(const QString &text)
{
    if (text.contains(u'\n') || text.contains(u'\r'))
        return false;
    if (text.startsWith(u' '))
        return false;
    if (text.contains(QLatin1String("  ")))
        return false;
    QString t = text;
    if (t.endsWith(u' '))
        t = t.trimmed();
    const QStringList words = t.split(u' ', Qt::SkipEmptyParts);
    // One trailing blank is allowed, because it is how the next word is begun. After the 12th word
    // a blank still passes, but the first letter of a 13th is refused.
    return words.size() <= kMaxWords;
}

int wordCount(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return int(text.trimmed().split(blanks, Qt::SkipEmptyParts).size());
}

bool validateMnemonicWithOnChain(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    for (const QString &w : words) {
        const QByteArray lower = w.toLower().toUtf8();
        if (!bip39::wordIndex(std::string_view(lower.constData(), size_t(lower.size()))))
            return false;
    }
    return true;
}

std::optional<QString> mnemonicError(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    if (!validateMnemonicWithOnChain(text))
        return QStringLiteral("mnemonic_invalid");
    return std::nullopt;
}

bool checksumFails(const QString &text)
{
    // A phrase that is still short or holds an unlisted word returns false here, so false does not
    // mean that the checksum matched.
    if (wordCount(text) < kMaxWords || !validateMnemonicWithOnChain(text))
        return false;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QByteArray words = text.trimmed().toLower().split(blanks, Qt::SkipEmptyParts).join(u' ').toUtf8();
    return !bip39::validateMnemonic(std::string_view(words.constData(), size_t(words.size())));
}

bool phraseInputsValid(const QString &phrase, const QString &name)
{
    // checksumFails is also false for short or unlisted phrases, so the count and list tests have
    // to stand beside it.
    return !phrase.trimmed().isEmpty() && wordCount(phrase) >= kMaxWords && validateMnemonicWithOnChain(phrase)
           && !checksumFails(phrase) && !name.trimmed().isEmpty();
}

bool isValidPrivateKey(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^0x[a-fA-F0-9]+$|^[a-fA-F0-9]+$"));
    const QString key = text.trimmed();
    if (key.isEmpty() || !pattern.match(key).hasMatch())
        return false;
    // Only a lower-case "0x" gets past the pattern. A 66-character key with it leaves 64 digits,
    // which decode to the required 32 bytes.
    QString digits = key.startsWith(QLatin1String("0x")) ? key.mid(2) : key;
    if (digits.size() % 2 != 0)
        return false;
    const std::optional<Bytes> bytes = hex::decode(digits);
    if (!bytes || bytes->size() != 32)
        return false;
    return bool(CorePrivateKey::importPrivateKey(ByteView(bytes->data(), bytes->size())));
}

bool keyInputsValid(const QString &key, const QString &name)
{
    return !key.trimmed().isEmpty() && !name.trimmed().isEmpty() && isValidPrivateKey(key);
}

QString defaultPhraseName(const QString &symbol, qint64 accountsOnNetwork)
{
    return symbol + u'-' + QString::number(accountsOnNetwork);
}

QString defaultKeyName(const QString &symbol, qint64 accountsOnNetwork)
{
    // With 2 accounts and the symbol ABC this gives ABC-3, while defaultPhraseName gives ABC-2.
    return symbol + u'-' + QString::number(accountsOnNetwork + 1);
}

} // namespace qv::wallet::ImportRules
