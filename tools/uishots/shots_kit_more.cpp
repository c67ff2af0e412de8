// Shots of the kit's popups, avatars, images, rail and snack bar.
#include "tools/uishots/uishot.h"

#include "app/core/l10n/app_strings.h"
#include "app/media/media_url_helper.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/app_nav_rail.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/cached_net_image.h"
#include "app/ui/user_avatar.h"
#include "app/ui/theme_fill.h"

#include <QBuffer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The gradient fill covers the whole image, which matters because a new QImage starts with
// undefined pixels. The ring is centred at x = 120 but at y = 100, above the middle, so a picture
// drawn upside down or cropped wrongly can be told from a correct one.
QImage fixtureImage(QColor a, QColor b)
{
    QImage image(240, 240, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 240, 240);
    gradient.setColorAt(0, a);
    gradient.setColorAt(1, b);
    p.fillRect(image.rect(), gradient);
    p.setPen(QPen(Qt::white, 10));
    p.drawEllipse(QRect(70, 50, 100, 100));
    // Ends painting before the image is returned, so the painter no longer holds the image when it
    // leaves the function.
    p.end();
    return image;
}

// Puts a picture in the image cache under `url` (no download happens).
void shotsKitMoreSeedPicture(const QString &url, QColor a, QColor b)
{
    // The cache is given encoded PNG bytes, not a QImage, so the picture still has to be decoded
    // like a downloaded one. The buffer writes straight into this array and must be open before
    // save().
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    fixtureImage(a, b).save(&buffer, "PNG");
    AppImageCache::manager().seed(url, bytes);
}

} // namespace

QV_UISHOT(kit_popup_menu, 360, 240)
{
    auto *window = new ThemeFill(&AppTheme::pageGray);
    window->resize(360, 240);
    // Must come before show(): the window then counts as shown, without appearing on the desktop.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    // The menu takes a global position, so the point (24, 24) of the window is converted first.
    // The last value of each entry is true only for delete, the destructive action.
    AppPopupMenu::open(window, window->mapToGlobal(QPoint(24, 24)),
                       {{QStringLiteral("copy"), AppStrings::s(QStringLiteral("common.copy")), 0xE16A, false},
                        {QStringLiteral("refresh"), AppStrings::s(QStringLiteral("common.refresh")), 0xF7E4, false},
                        {QStringLiteral("delete"), AppStrings::s(QStringLiteral("common.delete")), 0xF696, true}});
    return window;
}

QV_UISHOT(kit_popup_surface, 380, 260)
{
    auto *page = new ThemeFill(&AppTheme::pageGray);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(16, 12, 16, 12);
    // Word wrap is needed because the surface is 300 px wide and the margins take 32 of them,
    // which leaves at most 268 px for the sample text.
    auto *title = AppLabel::key(QStringLiteral("settings.fontPreview"), TextLook{13, 400, &AppTheme::textPrimary, 1.45});
    title->setWordWrap(true);
    inner->addWidget(title);
    inner->addStretch(1);
    // The alignment stops the layout from stretching the surface over its whole cell, which is 380
    // - 32 = 348 px wide.
    layout->addWidget(new AppPopupSurface(content, 300, 180), 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    return page;
}

QV_UISHOT(kit_avatars, 520, 90)
{
    auto *page = new ThemeFill(&AppTheme::surface);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    // Loaded pictures: square and round.
    shotsKitMoreSeedPicture(MediaUrlHelper::avatarUrl(QStringLiteral("u1"), QStringLiteral("a1.jpg")), QColor(0x4F, 0x9D, 0xFF),
                QColor(0x7C, 0x3A, 0xED));
    UserAvatarInfo alice{QStringLiteral("u1"), QStringLiteral("Alice"), 48};
    // Has to be the file name used in the seeding call above. The cache is keyed by URL, so
    // another uid or name here would give a URL that was never seeded.
    alice.avatarFileName = QStringLiteral("a1.jpg");
    row->addWidget(new UserAvatar(alice, page));
    // Changes the shape and nothing else, so both avatars use the one seeded picture.
    alice.circle = true;
    row->addWidget(new UserAvatar(alice, page));
    // A URL that fails: the initial (first grapheme, upper-cased).
    auto *failed = new UserAvatar({QStringLiteral("u2"), QStringLiteral("élodie"), 48, false, {}, {}, {}, true}, page);
    row->addWidget(failed);
    // With an empty name there is no first grapheme to draw as the initial.
    auto *noName = new UserAvatar({QStringLiteral("u3"), QString(), 48}, page);
    row->addWidget(noName);
    // No URL: person and group icons.
    row->addWidget(new UserAvatar({QString(), QStringLiteral("Bob"), 48}, page));
    // The true after the size is what marks a group; Bob's entry above leaves that field out.
    row->addWidget(new UserAvatar({QStringLiteral("g1"), QStringLiteral("Team"), 48, true}, page));
    // The initial is the first character of the name, and upper-casing does not change it.
    auto *chinese = new UserAvatar({QStringLiteral("u4"), QStringLiteral("张三"), 48, false, {}, {}, {}, true}, page);
    row->addWidget(chinese);
    row->addStretch(1);
    return page;
}

// Two 120 px images, the 16 px gap and the side margins need 288 of the 300 px; the height is 16 +
// 120 + 16 = 152.
QV_UISHOT(kit_cached_image, 300, 152)
{
    auto *page = new ThemeFill(&AppTheme::surface);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    // The .invalid domain is reserved and never resolves, so a cache miss cannot turn into a real
    // picture.
    const QString pic = QStringLiteral("http://fixture.invalid/picture.png");
    // Seeded before the image widget is made, so the picture is already there when the widget
    // looks for its URL.
    shotsKitMoreSeedPicture(pic, QColor(0x34, 0xC7, 0x59), QColor(0x00, 0x7A, 0xFF));
    row->addWidget(new CachedNetImage(pic, 120, 120, ImageFit::Cover, {}, 8, page));
    // Not in the cache (and no network): the error box.
    row->addWidget(new CachedNetImage(QStringLiteral("http://fixture.invalid/missing.png"), 120, 120,
                                      ImageFit::Cover, {}, 8, page));
    row->addStretch(1);
    return page;
}

QV_UISHOT(kit_nav_rail, 68, 600)
{
    // The last field takes 0, 5 and 120, so the rail is drawn with a zero, a one-digit and a
    // three-digit value.
    QList<NavRailItem> items{
        {0xE491, 0xE491, [] { return AppStrings::s(QStringLiteral("common.me")); }, 0},
        {0xE2EB, 0xE2EB, [] { return AppStrings::s(QStringLiteral("common.search")); }, 5},
        {0xEF56, 0xEF56, [] { return AppStrings::s(QStringLiteral("common.more")); }, 120},
        {0xF24F, 0xF24F, [] { return AppStrings::s(QStringLiteral("settings.title")); }, 0},
    };
    auto *header = new UserAvatar({QString(), QStringLiteral("Qv"), 36});
    return new AppNavRail(items, 0, [](int) {}, header, nullptr);
}

QV_UISHOT(kit_snack_bar, 420, 160)
{
    auto *window = new ThemeFill(&AppTheme::pageGray);
    // The window gets its size before the snack bar is shown over it, so the bar has a real area
    // to be placed in.
    window->resize(420, 160);
    AppSnackBar::show(window, AppStrings::s(QStringLiteral("settings.clearChatDone")));
    return window;
}
