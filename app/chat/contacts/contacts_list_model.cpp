/*
 * Holds the contact list's rows, tracks which one is hovered and paints them. ContactsListModel
 * keeps a flat list of rows of mixed kinds, which setRows replaces as a whole. ContactsDelegate
 * sizes a row from its kind alone but paints it from the full Row that rowAt returns, asking
 * ContactsHover how strongly to tint it. ContactsHover knows rows by number, not by key, so its
 * state has to be brought in line when the rows change. rowHeight and paint use the same paddings
 * and must be changed together.
 */
#include "app/chat/contacts/contacts_list_model.h"

#include "app/chat/contacts/contacts_style.h"
#include "app/chat/conversations/list_avatar_painter.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/keyboard_focus.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"

#include <QPainter>

using ContactsRows::Row;

// --- ContactsListModel ------------------------------------------------------------

void ContactsListModel::setRows(QList<Row> rows)
{
    // A reset drops the view's current index, and row numbers held elsewhere may then mean another
    // row; rowOfKey finds a row again by its key.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// The pointer is good until the next setRows. A number out of range, such as the -1 of an invalid
// index, gives null.
const Row *ContactsListModel::rowAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr;
}

int ContactsListModel::rowOfKey(const QString &key) const
{
    // A linear search; with duplicate keys the first row wins.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).key == key)
            return i;
    return -1;
}

QStringList ContactsListModel::keys() const
{
    QStringList out;
    for (const Row &row : m_rows)
        out << row.key;
    return out;
}

int ContactsListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has to report 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ContactsListModel::data(const QModelIndex &index, int role) const
{
    const Row *row = rowAt(index.row());
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole: return row->text;
    case Qt::AccessibleTextRole: return row->subtitle.isEmpty() ? row->text : row->text + QLatin1Char('\n') + row->subtitle;
    case KeyRole: return row->key;
    // sizeHint casts this back to Row::Kind.
    case KindRole: return int(row->kind);
    default: return {};
    }
}

Qt::ItemFlags ContactsListModel::flags(const QModelIndex &index) const
{
    const Row *row = rowAt(index.row());
    if (!row)
        return Qt::NoItemFlags;
    // Only rows that can be acted on are enabled; titles, notes and spacing take no clicks. None
    // is selectable for the view: the selected look comes from the row's own `selected`.
    switch (row->kind) {
    case Row::SectionHeader:
    case Row::Request:
    case Row::MoreRequests:
    case Row::Friend:
    case Row::Group: return Qt::ItemIsEnabled;
    default: return Qt::NoItemFlags;
    }
}

// --- ContactsHover ----------------------------------------------------------------

ContactsHover::ContactsHover(QWidget *viewport)
    : QObject(viewport)
    , m_viewport(viewport)
{
    for (Fade *fade : {&m_in, &m_out}) {
        fade->animation = new QVariantAnimation(this);
        fade->animation->setDuration(120);
        // Each step of a fade repaints the whole viewport, not just the row concerned.
        connect(fade->animation, &QVariantAnimation::valueChanged, m_viewport, qOverload<>(&QWidget::update));
    }
}

void ContactsHover::start(Fade &fade, int row, qreal from, qreal to)
{
    fade.row = row;
    // Stopped first, so the new start and end values don't act on a run still in progress.
    fade.animation->stop();
    fade.animation->setStartValue(from);
    fade.animation->setEndValue(to);
    ThemeLook::animate(fade.animation);
}

void ContactsHover::setRow(int row)
{
    if (row == m_row)
        return;
    // Both strengths are read before either fade is given a new row, so turning back midway
    // doesn't jump. Say row 3 has faded to 0.6 and row 4 has risen to 0.4 when the pointer returns
    // to 3: row 4 then leaves from 0.4 and row 3 enters from 0.6. Read after the first start, row
    // 3's 0.6 would be lost.
    const qreal leaving = amount(m_row);
    const qreal entering = amount(row);
    // There is one outgoing fade. Moving quickly from row 3 to 4 to 5 hands it to row 4, and row 3
    // loses the rest of its tint at once.
    if (m_row >= 0)
        start(m_out, m_row, leaving, 0.0);
    m_row = row;
    if (row >= 0)
        start(m_in, row, entering, 1.0);
    m_viewport->update();
}

// Sets the hovered row without a fade. With both fades holding -1, amount falls through to its
// last line: 1 for `row`, 0 for the others. No repaint is requested here.
void ContactsHover::reset(int row)
{
    m_in.animation->stop();
    m_out.animation->stop();
    m_in.row = m_out.row = -1;
    m_row = row;
}

qreal ContactsHover::amount(int row) const
{
    if (row < 0)
        return 0.0;
    for (const Fade *fade : {&m_in, &m_out}) {
        if (fade->row != row)
            continue;
        const QVariant v = fade->animation->currentValue();
        if (fade->animation->state() == QAbstractAnimation::Running || v.isValid())
            return v.isValid() ? v.toReal() : 0.0;
    }
    return row == m_row ? 1.0 : 0.0;
}

// --- ContactsDelegate -------------------------------------------------------------

namespace {

constexpr QRgb kBadgeRed = ChatStyle::kRed;
constexpr QRgb kOnlineGreen = ChatStyle::Contacts::kOnlineGreen;

// Takes the colour role as a function and calls it while painting, so the colour follows the theme
// in force.
QColor c(QRgb (*token)())
{
    return QColor::fromRgba(token());
}

// The row box of headers and tiles: outer spacing 8 / 1, radius 8.
QRectF rowBox(const QRect &cell)
{
    return QRectF(cell).adjusted(8, 1, -8, -1);
}

// Leaves its font and pen set on the painter; code drawing afterwards has to set its own.
void drawElided(QPainter &p, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF fm(font);
    p.drawText(box, align, fm.elidedText(text, Qt::ElideRight, box.width()));
}

qreal lineHeight(const TextLook &text)
{
    return QFontMetricsF(text.font()).height();
}

} // namespace

// `hover` may be null and `token` empty: rows then show no pointer hover, and avatars are asked
// for with an empty token.
ContactsDelegate::ContactsDelegate(std::function<QString()> token, const ContactsHover *hover, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_token(std::move(token))
    , m_hover(hover)
    , m_avatars(new ListAvatarPainter(nullptr))
{
    m_avatars->setParent(this);
    // The delegate holds no view to repaint, so a loaded avatar is passed on as its own signal.
    connect(m_avatars, &ListAvatarPainter::updated, this, &ContactsDelegate::avatarLoaded);
}

int ContactsDelegate::rowHeight(Row::Kind kind)
{
    // Rounded up, since row heights are whole pixels and rounding down could clip the text.
    const int text13 = qCeil(lineHeight(ChatStyle::Contacts::kSectionTitle));
    const int text12 = qCeil(lineHeight(ChatStyle::Contacts::kNote));
    const int text14 = qCeil(lineHeight(ChatStyle::Contacts::kName));
    switch (kind) {
    // The 2 is rowBox's spacing of 1 above and below, the 16 the inner padding of 8 on both sides.
    // The 18 is the badge's height, kept even without a badge so that headers don't change height
    // when one appears.
    case Row::SectionHeader: return 2 + 16 + qMax(18, text13);
    case Row::NoRequests: return 4 + text12 + 8;
    case Row::Request: return 2 + 16 + 36;
    case Row::MoreRequests: return 2 + 16 + text12;
    case Row::Group:
    // The taller of avatar and text decides: with line heights of 19 and 16 the text needs 19 + 2
    // + 16 = 37, so the avatar's 40 wins and the row is 62 high. The 40 is reserved with or
    // without a subtitle.
    case Row::Friend: return 2 + 20 + qMax(40, text14 + 2 + text12);
    case Row::LetterTitle:
    // The 12 and 4 are the insets paint takes off above and below the title.
    case Row::SearchTitle: return 12 + text12 + 4;
    case Row::NoMatch: return 24 + text12 + 24;
    case Row::Footer: return 16 + text12;
    case Row::BottomSpace: return 24;
    }
    return 0;
}

QSize ContactsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Needs only the role, not the Row, so it doesn't depend on the model's class as paint does.
    const auto kind = Row::Kind(index.data(ContactsListModel::KindRole).toInt());
    return QSize(option.rect.width(), rowHeight(kind));
}

void ContactsDelegate::paintAvatar(QPainter &p, const QRectF &box, const QString &id, const QString &name,
                                   bool isGroup, const std::optional<QString> &avatarFileName) const
{
    UserAvatarInfo info;
    info.id = id;
    info.name = name;
    info.isGroup = isGroup;
    info.groupId = isGroup ? id : QString();
    info.avatarFileName = avatarFileName;
    // Asked for anew at each paint, so a changed token is picked up without rebuilding the
    // delegate.
    info.authToken = m_token ? m_token() : QString();
    m_avatars->paint(p, box, info);
}

void ContactsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The index must come straight from a ContactsListModel; behind a proxy model the cast gives
    // null and the row stays blank.
    const auto *model = qobject_cast<const ContactsListModel *>(index.model());
    const Row *row = model ? model->rowAt(index.row()) : nullptr;
    if (!row)
        return;
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect cell = option.rect;
    // The row the keyboard is on shows as hovered.
    const bool keyRow = (option.state & QStyle::State_HasFocus) && KeyboardFocus::lastInputWasKey();
    // The keyboard's row gets the full tint at once; the others follow the pointer's fade.
    const qreal hovered = keyRow ? 1.0 : m_hover ? m_hover->amount(index.row()) : 0.0;

    // Fills the row's box and returns the opaque colour the row then shows, which the friend rows
    // need for the ring around the online dot. Selection beats hover, so a selected row doesn't
    // change under the pointer.
    auto fillBox = [&](const QRectF &box, bool selected) -> QColor {
        QColor fill = Qt::transparent;
        if (selected) {
            fill = c(&AppTheme::listRowSelected);
        } else if (hovered > 0) {
            fill = c(&AppTheme::listRowHover);
            // The fade scales the colour's own alpha: 0.2 at half hover becomes 0.1.
            fill.setAlphaF(fill.alphaF() * hovered);
        }
        if (fill.alpha()) {
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(box, 8, 8);
        }
        // The colour the row shows: the fill over the pane.
        const QColor pane = c(&AppTheme::listBg);
        const qreal a = fill.alphaF();
        // Plain alpha blending per channel: black at alpha 0.1 over a white pane gives 1 × 0.9 + 0
        // × 0.1 = 0.9.
        return QColor::fromRgbF(pane.redF() * (1 - a) + fill.redF() * a, pane.greenF() * (1 - a) + fill.greenF() * a,
                                pane.blueF() * (1 - a) + fill.blueF() * a);
    };

    switch (row->kind) {
    case Row::SectionHeader: {
        const QRectF box = rowBox(cell);
        fillBox(box, false);
        QRectF content = box.adjusted(12, 8, -12, -8);
        const QRectF chevron(content.left(), content.center().y() - 8, 16, 16);
        AppIcons::paintNamed(p, chevron, row->expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                             c(&AppTheme::textSecondary));
        // `right` is the edge still free; count and badge each move it left, and the title gets
        // what remains. From 280, a count 20 wide leaves 252, and a badge 18 wide then leaves 226.
        qreal right = content.right();
        // Tests whether there is a count, not its value: a count of 0 is drawn.
        if (row->count) {
            const QFont font = ChatStyle::Contacts::kSectionCount.font();
            const QString text = QString::number(*row->count);
            const qreal w = QFontMetricsF(font).horizontalAdvance(text);
            p.setFont(font);
            p.setPen(ChatStyle::Contacts::kSectionCount.ink());
            p.drawText(QRectF(right - w, content.top(), w, content.height()), Qt::AlignRight | Qt::AlignVCenter, text);
            right -= w + 8;
        }
        if (row->badge > 0) {
            const QFont font = ChatStyle::Contacts::kBadgeText.font();
            const QString text = ContactsRows::badgeText(row->badge);
            // A text 6 wide would give 16, so the minimum of 18 applies and the pill is a circle;
            // a text 20 wide gives 30.
            const qreal w = qMax<qreal>(18, QFontMetricsF(font).horizontalAdvance(text) + 10);
            const QRectF pill(right - w, content.center().y() - 9, w, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(kBadgeRed));
            p.drawRoundedRect(pill, 9, 9);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(pill, Qt::AlignCenter, text);
            right = pill.left() - 8;
        }
        const qreal x = chevron.right() + 4;
        drawElided(p, QRectF(x, content.top(), right - x, content.height()), row->text, ChatStyle::Contacts::kSectionTitle.font(),
                   ChatStyle::Contacts::kSectionTitle.ink());
        break;
    }
    case Row::NoRequests:
        // The 40 lines the note up with the header's title: 8 of row spacing, 12 of padding, the
        // 16 wide chevron and a gap of 4.
        drawElided(p, QRectF(cell).adjusted(40, 4, -16, -8), row->text, ChatStyle::Contacts::kNote.font(), ChatStyle::Contacts::kNote.ink());
        break;
    case Row::Request: {
        const QRectF box = rowBox(cell);
        fillBox(box, false);
        const QRectF content = box.adjusted(12, 8, -12, -8);
        const QRectF avatar(content.left(), content.center().y() - 18, 36, 36);
        paintAvatar(p, avatar, row->request.userUid, row->request.nickname, false, std::nullopt);
        const qreal x = avatar.right() + 12;
        const qreal w = content.right() - x;
        const qreal h14 = lineHeight(ChatStyle::Contacts::kName);
        const qreal h12 = lineHeight(ChatStyle::Contacts::kSubtitle);
        const bool hasMessage = !row->subtitle.isEmpty();
        // Name and subtitle are centred as one block; without a subtitle the name alone is
        // centred.
        const qreal total = hasMessage ? h14 + 2 + h12 : h14;
        const qreal y = content.center().y() - total / 2;
        drawElided(p, QRectF(x, y, w, h14), row->text, ChatStyle::Contacts::kName.font(), ChatStyle::Contacts::kName.ink());
        if (hasMessage)
            drawElided(p, QRectF(x, y + h14 + 2, w, h12), row->subtitle, ChatStyle::Contacts::kSubtitle.font(),
                       ChatStyle::Contacts::kSubtitle.ink());
        break;
    }
    case Row::MoreRequests: {
        const QRectF box = rowBox(cell);
        fillBox(box, false);
        drawElided(p, box.adjusted(24, 8, -24, -8), row->text, ChatStyle::Contacts::kMore.font(), ChatStyle::Contacts::kMore.ink());
        break;
    }
    case Row::Friend:
    case Row::Group: {
        const bool isGroup = row->kind == Row::Group;
        const QRectF box = rowBox(cell);
        // Kept for the online dot's outline below.
        const QColor fill = fillBox(box, row->selected);
        const QRectF content = box.adjusted(12, 10, -12, -10);
        const QRectF avatar(content.left(), content.center().y() - 20, 40, 40);
        if (isGroup)
            paintAvatar(p, avatar, row->group.gId, row->group.gName, true, std::nullopt);
        else
            paintAvatar(p, avatar, row->friendEntity.userUid, row->text, false, row->friendEntity.userAvatarFileName);
        if (!isGroup && row->friendEntity.liveStatus == 1) {
            // The dot reaches 1 pixel past the avatar's lower right corner: with the avatar's
            // right edge at 60 it spans 51 to 61. Its outline in the row's visible colour makes it
            // look cut out of the avatar, whether hovered or selected.
            const QRectF dot(avatar.right() - 10 + 1, avatar.bottom() - 10 + 1, 10, 10);
            p.setPen(QPen(fill, 1.5));
            p.setBrush(QColor::fromRgba(kOnlineGreen));
            p.drawEllipse(dot);
        }
        const qreal x = avatar.right() + 12;
        qreal w = content.right() - x;
        const qreal h14 = lineHeight(ChatStyle::Contacts::kName);
        const qreal h12 = lineHeight(ChatStyle::Contacts::kSubtitle);
        const bool hasSubtitle = !row->subtitle.isEmpty();
        const qreal total = hasSubtitle ? h14 + 2 + h12 : h14;
        const qreal y = content.center().y() - total / 2;
        const QFont nameFont = ChatStyle::Contacts::kName.font();
        if (row->owner) {
            const QFont badgeFont = ChatStyle::Contacts::kOwnerBadge.font();
            const QString badge = AppStrings::s(QStringLiteral("group.ownerBadge"));
            const QFontMetricsF bm(badgeFont);
            const qreal bw = bm.horizontalAdvance(badge) + 8;
            const qreal bh = bm.height() + 2;
            // The badge follows the name but never gets pushed out by it. With w = 200 and bw = 40
            // the name may take 154: a name 300 wide is cut there and the badge ends at 200, while
            // a name 80 wide puts the badge at 86.
            const qreal nameWidth = qMin(QFontMetricsF(nameFont).horizontalAdvance(row->text), w - bw - 6);
            // The extra pixel keeps a name that fits exactly from being elided; the gap of 6
            // absorbs it.
            drawElided(p, QRectF(x, y, nameWidth + 1, h14), row->text, nameFont, c(&AppTheme::textPrimary));
            const QRectF pill(x + nameWidth + 6, y + (h14 - bh) / 2, bw, bh);
            QColor green = QColor::fromRgba(kOnlineGreen);
            QColor wash = green;
            wash.setAlphaF(0.12);
            p.setPen(Qt::NoPen);
            p.setBrush(wash);
            p.drawRoundedRect(pill, 3, 3);
            p.setFont(badgeFont);
            p.setPen(green);
            p.drawText(pill, Qt::AlignCenter, badge);
        } else {
            drawElided(p, QRectF(x, y, w, h14), row->text, nameFont, c(&AppTheme::textPrimary));
        }
        if (hasSubtitle)
            drawElided(p, QRectF(x, y + h14 + 2, w, h12), row->subtitle, ChatStyle::Contacts::kSubtitle.font(),
                       ChatStyle::Contacts::kSubtitle.ink());
        break;
    }
    case Row::LetterTitle:
    case Row::SearchTitle:
        drawElided(p, QRectF(cell).adjusted(20, 12, -16, -4), row->text, ChatStyle::Contacts::kNote.font(),
                   ChatStyle::Contacts::kNote.ink());
        break;
    case Row::NoMatch:
        drawElided(p, QRectF(cell).adjusted(24, 24, -24, -24), row->text, ChatStyle::Contacts::kNote.font(),
                   ChatStyle::Contacts::kNote.ink(), Qt::AlignCenter);
        break;
    case Row::Footer:
        // No inset at the bottom, matching rowHeight, which adds 16 above the text only.
        drawElided(p, QRectF(cell).adjusted(16, 16, -16, 0), row->text, ChatStyle::Contacts::kNote.font(),
                   ChatStyle::Contacts::kNote.ink(), Qt::AlignCenter);
        break;
    // Nothing to draw: the row exists for the height rowHeight gives it.
    case Row::BottomSpace: break;
    }
    // Pairs with the save above. Cases have to leave by break: a return would let this row's pen,
    // brush and font leak into the next.
    p.restore();
}
