#include "app/core/l10n/chat_text.h"

#include "app/core/l10n/app_strings.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// The server's fixed notice after a friend request is accepted.
constexpr std::array kFriendAddedNotices{
    u"你们已经是好友了，现在可以好友模式聊天了。", // untranslated: the server's text
    u"你们已经是好友了，现在可以好友模式聊天了", // untranslated: the server's text
    u"你们已经是好友了，现在可以好友模式聊天", // untranslated: the server's text
    u"You are already friends, now you can chat in friend mode.",
    u"You are already friends, now you can chat in friend mode",
};

} // namespace

namespace {

// Preview labels that stand alone.
constexpr std::array kFixedPreviews{
    "chat.preview.image",    "chat.preview.voice",     "chat.preview.giftSend", "chat.preview.giftGet",
    "chat.preview.shortVideo", "chat.preview.contact", "chat.preview.groupCard", "chat.preview.redPacket",
    "chat.preview.transfer", "chat.preview.meeting",   "chat.preview.dapp",
};
// Preview labels followed by a space and a name of their own.
constexpr std::array kNamedPreviews{"chat.preview.file", "chat.preview.location"};
// Call records: the label, then one of these (or nothing, or the duration).
constexpr std::array kCallPreviews{"chat.preview.voiceCall", "chat.preview.videoCall"};
constexpr std::array kCallOutcomes{"voip.cancelled", "voip.rejected", "voip.missed", "voip.ended"};
// Recall notices, in the order the notice picks them.
constexpr std::array kRecallNotices{"revoke.youRevokedTarget", "revoke.opRevokedYou", "revoke.opRevokedTarget",
                                    "revoke.opRevoked"};

QString tableText(const char *language, const char *key)
{
    return AppStrings::text(QLatin1String(language), QLatin1String(key));
}

QString currentText(const char *key)
{
    return AppStrings::s(QLatin1String(key));
}

using Accept = bool (*)(const char *language, QStringView name, QStringView value);

// Matches `text` against a template with "{name}" placeholders; on a match the
// values (each accepted by `accept`) are appended to `values`.
bool matchTemplate(QStringView tmpl, QStringView text, const char *language, Accept accept, AppStrings::Values &values)
{
    if (tmpl.isEmpty())
        return text.isEmpty();
    if (tmpl.front() != u'{') {
        qsizetype literal = tmpl.indexOf(u'{');
        if (literal < 0)
            literal = tmpl.size();
        if (!text.startsWith(tmpl.left(literal)))
            return false;
        return matchTemplate(tmpl.mid(literal), text.mid(literal), language, accept, values);
    }
    const qsizetype close = tmpl.indexOf(u'}');
    if (close < 0)
        return tmpl == text;
    const QStringView name = tmpl.mid(1, close - 1);
    const QStringView rest = tmpl.mid(close + 1);
    qsizetype literal = rest.indexOf(u'{');
    if (literal < 0)
        literal = rest.size();
    const QStringView next = rest.left(literal);
    if (next.isEmpty()) {
        // A placeholder at the end (or right before another) takes the rest.
        if (!rest.isEmpty() || text.isEmpty() || !accept(language, name, text))
            return false;
        values.push_back({name.toString(), text.toString()});
        return true;
    }
    for (qsizetype at = text.indexOf(next, 1); at > 0; at = text.indexOf(next, at + 1)) {
        const QStringView value = text.left(at);
        if (!accept(language, name, value))
            continue;
        AppStrings::Values tail;
        if (matchTemplate(rest, text.mid(at), language, accept, tail)) {
            values.push_back({name.toString(), value.toString()});
            values.insert(values.end(), tail.begin(), tail.end());
            return true;
        }
    }
    return false;
}

bool isDigits(QStringView value)
{
    return std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); });
}

bool acceptCount(const char *, QStringView name, QStringView value)
{
    return name == u"n" && isDigits(value);
}

bool acceptDuration(const char *, QStringView name, QStringView value)
{
    const qsizetype colon = value.indexOf(u':');
    return name == u"time" && colon > 0 && isDigits(value.left(colon)) && value.size() - colon == 3
           && isDigits(value.mid(colon + 1));
}

bool isQuoted(QStringView value)
{
    return value.size() >= 3 && value.front() == u'"' && value.back() == u'"';
}

// A person in a recall notice: "you" of that language or a quoted name.
bool acceptPerson(const char *language, QStringView name, QStringView value)
{
    return (name == u"op" || name == u"target")
           && (isQuoted(value) || value == tableText(language, "revoke.you"));
}

// A person of a recall notice, moved to the current language.
QString personDisplay(const char *language, const QString &value)
{
    if (value == tableText(language, "revoke.you"))
        return currentText("revoke.you");
    const QString inner = value.mid(1, value.size() - 2);
    if (inner == tableText(language, "revoke.other"))
        return QLatin1Char('"') + currentText("revoke.other") + QLatin1Char('"');
    return value;
}

std::optional<QString> previewIn(const char *language, const QString &preview)
{
    for (const char *key : kFixedPreviews) {
        if (preview == tableText(language, key))
            return currentText(key);
    }
    for (const char *key : kNamedPreviews) {
        const QString label = tableText(language, key);
        if (label.isEmpty())
            continue;
        if (preview == label)
            return currentText(key);
        if (preview.startsWith(label + QLatin1Char(' ')))
            return currentText(key) + preview.mid(label.size());
    }
    for (const char *key : kCallPreviews) {
        const QString label = tableText(language, key);
        if (label.isEmpty() || !preview.startsWith(label))
            continue;
        const QString outcome = preview.mid(label.size());
        if (outcome.isEmpty())
            return currentText(key);
        for (const char *outcomeKey : kCallOutcomes) {
            if (outcome == tableText(language, outcomeKey))
                return currentText(key) + currentText(outcomeKey);
        }
        AppStrings::Values values;
        if (matchTemplate(tableText(language, "voip.duration"), outcome, language, acceptDuration, values))
            return currentText(key) + AppStrings::f(QStringLiteral("voip.duration"), values);
    }
    AppStrings::Values values;
    if (matchTemplate(tableText(language, "chat.preview.imageAlbum"), preview, language, acceptCount, values))
        return AppStrings::f(QStringLiteral("chat.preview.imageAlbum"), values);
    for (const char *key : kRecallNotices) {
        values.clear();
        if (!matchTemplate(tableText(language, key), preview, language, acceptPerson, values))
            continue;
        for (auto &[name, value] : values)
            value = personDisplay(language, value);
        return AppStrings::f(QLatin1String(key), values);
    }
    return std::nullopt;
}

} // namespace

QString ChatText::systemDisplay(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return text;
    for (const char16_t *notice : kFriendAddedNotices) {
        if (trimmed == QStringView(notice))
            return AppStrings::s(QStringLiteral("chat.system.friendAdded"));
    }
    return text;
}

QString ChatText::previewDisplay(const QString &preview)
{
    if (preview.isEmpty())
        return preview;
    // The current language first: a preview already in it reads as it is.
    const bool english = AppStrings::language() == QLatin1String("en");
    for (const char *language : {english ? "en" : "zh", english ? "zh" : "en"}) {
        if (std::optional<QString> shown = previewIn(language, preview))
            return *shown;
    }
    return systemDisplay(preview);
}

namespace {

// The voice recorder's failure texts as the host writes them.
struct RecorderText
{
    const char16_t *host;
    const char *key;
};
constexpr std::array kRecorderTexts{
    RecorderText{u"麦克风权限未授予", "chat.record.micPermission"}, // untranslated: the host's text
    RecorderText{u"录音初始化失败", "chat.record.initFailed"},      // untranslated: the host's text
    RecorderText{u"录音时间太短", "chat.record.tooShort"},          // untranslated: the host's text
    RecorderText{u"录音文件为空", "chat.record.empty"},             // untranslated: the host's text
    RecorderText{u"AMR 编码失败", "chat.record.encodeFailed"},      // untranslated: the host's text
};

} // namespace

QString ChatText::recorderMessage(const QString &message)
{
    const QString trimmed = message.trimmed();
    for (const RecorderText &known : kRecorderTexts) {
        if (trimmed == QStringView(known.host))
            return AppStrings::s(QLatin1String(known.key));
    }
    return message;
}
