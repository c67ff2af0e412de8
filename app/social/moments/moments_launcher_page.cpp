#include "app/social/moments/moments_launcher_page.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/empty_state.h"

#include <QVBoxLayout>

MomentsLauncherPage::MomentsLauncherPage(std::function<void()> openMomentsWindow, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("moments-launcher"));
    m_open = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("moments.launcherOpen")); });
    m_open->setObjectName(QStringLiteral("moments-launcher-open"));
    connect(m_open, &AppButton::clicked, this, [openMomentsWindow] {
        if (openMomentsWindow)
            openMomentsWindow();
    });
    EmptyState::Options options;
    options.hint = [] { return AppStrings::s(QStringLiteral("moments.launcherSubtitle")); };
    options.background = &AppTheme::momentBg;
    options.action = m_open;
    auto *state = new EmptyState(0xEF1E, [] { return AppStrings::s(QStringLiteral("moments.launcherTitle")); }, options);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(state);
}
