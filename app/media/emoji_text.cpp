/*
 * Translates between bracketed text codes such as "[/笑]" and the emoji they stand for, in both
 * directions. A single table, built on first use from a constant array, serves the picker list and
 * both lookups. Going to emoji, a regular expression finds candidates and the table decides; going
 * to codes, the text is scanned unit by unit for the longest emoji that starts there. Anything the
 * table does not know passes through unchanged.
 */
#include "app/media/emoji_text.h"

#include <QSet>

#include <algorithm>

namespace {

// One row of the constant table. Both strings end in a zero, which fromUtf16() relies on to find
// their length.
struct Code
{
    const char16_t *code;
    const char16_t *emoji;
};

// The code table, in picker order. "[/舒服]" shows U+263A U+FE0F: the code
// point it was once given (U+1263A) is not an assigned character.
constexpr Code kCodes[] = {
    {u"[/微笑]", u"\U0001F642"},
    {u"[/微笑倒]", u"\U0001F643"},
    {u"[/不开心]", u"\U00002639\U0000FE0F"},
    {u"[/笑哭]", u"\U0001F602"},
    {u"[/发呆]", u"\U0001F633"},
    {u"[/墨镜]", u"\U0001F60E"},
    {u"[/大哭]", u"\U0001F62D"},
    {u"[/可爱]", u"\U0001F60A"},
    {u"[/哑]", u"\U0001F910"},
    {u"[/睡]", u"\U0001F634"},
    {u"[/哭]", u"\U0001F622"},
    {u"[/囧]", u"\U0001F605"},
    {u"[/怒]", u"\U0001F621"},
    {u"[/调皮]", u"\U0001F61C"},
    {u"[/笑]", u"\U0001F604"},
    {u"[/惊讶]", u"\U0001F631"},
    {u"[/难过]", u"\U0001F641"},
    {u"[/酷]", u"\U0001F913"},
    {u"[/汗]", u"\U0001F625"},
    {u"[/抓狂]", u"\U0001F62B"},
    {u"[/吐]", u"\U0001F92E"},
    {u"[/大笑]", u"\U0001F606"},
    {u"[/快乐]", u"\U0001F601"},
    {u"[/得意]", u"\U0001F60F"},
    {u"[/饿]", u"\U0001F60B"},
    {u"[/累]", u"\U0001F635"},
    {u"[/吓]", u"\U0001F628"},
    {u"[/高兴]", u"\U0001F61D"},
    {u"[/闲]", u"\U0001F611"},
    {u"[/努力]", u"\U0001F920"},
    {u"[/骂]", u"\U0001F92C"},
    {u"[/疑问]", u"\U0001F914"},
    {u"[/秘密]", u"\U0001F92B"},
    {u"[/乱]", u"\U0001F92F"},
    {u"[/疯]", u"\U0001F624"},
    {u"[/痛苦]", u"\U0001F623"},
    {u"[/坏笑]", u"\U0001F608"},
    {u"[/笑歪]", u"\U0001F923"},
    {u"[/bye]", u"\U0001F917"},
    {u"[/饥饿]", u"\U0001F924"},
    {u"[/白眼]", u"\U0001F644"},
    {u"[/色]", u"\U0001F60D"},
    {u"[/糟糕]", u"\U0001F616"},
    {u"[/嫌弃]", u"\U0001F612"},
    {u"[/亲亲]", u"\U0001F61A"},
    {u"[/wink]", u"\U0001F609"},
    {u"[/看]", u"\U0001F615"},
    {u"[/哀]", u"\U0001F61F"},
    {u"[/失落]", u"\U0001F61E"},
    {u"[/坏]", u"\U0001F47F"},
    {u"[/飞吻]", u"\U0001F618"},
    {u"[/冷汗]", u"\U0001F630"},
    {u"[/可怜]", u"\U0001F97A"},
    {u"[/惬意]", u"\U0001F60C"},
    {u"[/吐舌]", u"\U0001F61B"},
    {u"[/鬼脸]", u"\U0001F92A"},
    {u"[/捂嘴]", u"\U0001F92D"},
    {u"[/傲]", u"\U0001F9D0"},
    {u"[/龇牙]", u"\U0001F62C"},
    {u"[/皱眉]", u"\U0001F620"},
    {u"[/鼻涕]", u"\U0001F62A"},
    {u"[/哦]", u"\U0001F62E"},
    {u"[/噢]", u"\U0001F632"},
    {u"[/感冒]", u"\U0001F637"},
    {u"[/发烧]", u"\U0001F912"},
    {u"[/伤风]", u"\U0001F927"},
    {u"[/啊]", u"\U0001F627"},
    {u"[/升天]", u"\U0001F607"},
    {u"[/吐钱]", u"\U0001F911"},
    {u"[/头疼]", u"\U0001F915"},
    {u"[/恶心]", u"\U0001F922"},
    {u"[/说谎]", u"\U0001F925"},
    {u"[/疑惑]", u"\U0001F928"},
    {u"[/眼冒金星]", u"\U0001F929"},
    {u"[/舒服]", u"\U0000263A\U0000FE0F"},
    {u"[/热]", u"\U0001F975"},
    {u"[/温暖]", u"\U0001F970"},
    {u"[/庆祝]", u"\U0001F973"},
    {u"[/歪嘴]", u"\U0001F974"},
    {u"[/冻僵]", u"\U0001F976"},
    {u"[/翔]", u"\U0001F4A9"},
    {u"[/幽灵]", u"\U0001F47B"},
    {u"[/外星人]", u"\U0001F47D"},
    {u"[/猫笑]", u"\U0001F63A"},
    {u"[/猫色]", u"\U0001F63B"},
    {u"[/猫得意]", u"\U0001F63C"},
    {u"[/猫亲亲]", u"\U0001F63D"},
    {u"[/猫难过]", u"\U0001F63E"},
    {u"[/猫冷汗]", u"\U0001F63F"},
    {u"[/猫大笑]", u"\U0001F638"},
    {u"[/猫笑哭]", u"\U0001F639"},
    {u"[/猫惊吓]", u"\U0001F640"},
    {u"[/怪物]", u"\U0001F47E"},
    {u"[/不问]", u"\U0001F64A"},
    {u"[/不看]", u"\U0001F648"},
    {u"[/不听]", u"\U0001F649"},
    {u"[/面具]", u"\U0001F47A"},
    {u"[/狮子]", u"\U0001F479"},
    {u"[/骷髅]", u"\U0001F480"},
    {u"[/机器人]", u"\U0001F916"},
    {u"[/小丑]", u"\U0001F921"},
    {u"[/海盗]", u"\U00002620"},
    {u"[/抱抱]", u"\U0001FAC2"},
    {u"[/抱拳]", u"\U0001F64F"},
    {u"[/握手]", u"\U0001F91D"},
    {u"[/OK]", u"\U0001F44C"},
    {u"[/点赞]", u"\U0001F44D"},
    {u"[/倒彩]", u"\U0001F44E"},
    {u"[/挥手]", u"\U0001F44B"},
    {u"[/拳头]", u"\U0001F44A"},
    {u"[/手掌]", u"\U0001F91A"},
    {u"[/出拳]", u"\U0001F91B"},
    {u"[/剪刀手]", u"\U0000270C"},
    {u"[/向上]", u"\U0001F446"},
    {u"[/向下]", u"\U0001F447"},
    {u"[/向左]", u"\U0001F448"},
    {u"[/向右]", u"\U0001F449"},
    {u"[/鄙视]", u"\U0001F595"},
    {u"[/食指]", u"\U0000261D"},
    {u"[/666]", u"\U0001F919"},
    {u"[/十]", u"\U0000270A"},
    {u"[/九]", u"\U0001F91E"},
    {u"[/八]", u"\U0001F596"},
    {u"[/七]", u"\U0001F91F"},
    {u"[/六]", u"\U0001F918"},
    {u"[/五]", u"\U0001F590"},
    {u"[/炸弹]", u"\U0001F4A3"},
};

// The searchable forms of kCodes, filled once by the constructor and only read afterwards. The
// list keeps the array's order, which the hashes do not.
struct Table
{
    QList<EmojiEntry> entries;
    QHash<QString, QString> byCode;
    QHash<QString, QString> byEmoji;
    // A quick filter and not proof of a match: U+1F642 and U+1F602 both begin with the surrogate
    // D83D, as do many emoji outside the table.
    QSet<QChar> firstUnits; // the first UTF-16 unit of every emoji
    // Counted in UTF-16 units, not characters. A surrogate pair is 2 units and so is U+263A
    // U+FE0F, while U+270C is 1; with the present rows this ends at 2.
    qsizetype longestEmoji = 0;

    Table()
    {
        // Codes and emoji should each be unique in kCodes. A repeated key would silently replace
        // the earlier hash entry, so two codes for one emoji would both display, but toCodes()
        // would return only the later one.
        for (const Code &c : kCodes) {
            const QString code = QString::fromUtf16(c.code);
            const QString emoji = QString::fromUtf16(c.emoji);
            entries.append({code, emoji});
            byCode.insert(code, emoji);
            byEmoji.insert(emoji, code);
            // front() needs a non-empty string, so no row may have an empty emoji.
            firstUnits.insert(emoji.front());
            longestEmoji = std::max(longestEmoji, emoji.size());
        }
    }
};

const Table &table()
{
    // Built at the first call, with initialization that C++ makes thread-safe, and kept until the
    // program ends. References into it can therefore be handed out, as entries() does.
    static const Table t;
    return t;
}

} // namespace

const QRegularExpression &EmojiText::pattern()
{
    // Matches "[/", at least one character other than "]", then "]". "[/]" is thus no code. A
    // match only has the right shape; whether the code exists is for emojiFor() to say.
    static const QRegularExpression re(QStringLiteral("\\[/[^\\]]+\\]"));
    return re;
}

const QList<EmojiEntry> &EmojiText::entries()
{
    return table().entries;
}

std::optional<QString> EmojiText::emojiFor(const QString &code)
{
    const auto &byCode = table().byCode;
    const auto it = byCode.constFind(code);
    if (it == byCode.constEnd())
        return std::nullopt;
    return *it;
}

// Copies the text between matches and swaps each known code. In "hi[/笑]!" the match covers units 2
// to 5: "hi" is copied, the emoji added, `last` becomes 6, and the tail "!" follows after the
// loop.
QString EmojiText::replace(const QString &text)
{
    // Text without "[/" cannot match, so the regular expression is skipped for ordinary messages.
    if (!text.contains(QLatin1String("[/")))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = pattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString code = m.captured();
        // An unknown code is put back as it was typed.
        out += emojiFor(code).value_or(code);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// The reverse of replace(), for text that holds real emoji.
QString EmojiText::toCodes(const QString &text)
{
    const Table &t = table();
    // When no unit can begin an emoji of the table, the text is returned without being rebuilt.
    if (std::none_of(text.begin(), text.end(), [&t](QChar c) { return t.firstUnits.contains(c); }))
        return text;
    QString out;
    // Codes are often longer than their emoji: "[/笑]" is 4 units for an emoji of 2. The extra 16
    // is only a hint, as the string grows when needed.
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size();) {
        qsizetype matched = 0;
        // Lengths are tried from the longest down, limited by what is left of the text, so that
        // U+263A U+FE0F is taken whole and its second unit is not left behind.
        if (t.firstUnits.contains(text[i])) {
            // The longest emoji of the table that starts here.
            for (qsizetype n = std::min(t.longestEmoji, text.size() - i); n > 0; --n)
                if (const auto it = t.byEmoji.constFind(text.mid(i, n)); it != t.byEmoji.constEnd()) {
                    out += *it;
                    matched = n;
                    break;
                }
        }
        // Skips the whole emoji after a match, else copies one unit. An unknown surrogate pair is
        // copied in two passes and stays intact, because no emoji of the table begins with a low
        // surrogate.
        if (matched > 0)
            i += matched;
        else
            out += text[i++];
    }
    return out;
}
