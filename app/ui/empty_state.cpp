/*
 * Builds a centred column of icon, title, optional hint and optional action once, at construction;
 * later only the background is painted. The equal stretches above and below keep the column in the
 * middle whatever the height.
 */
#include "app/ui/empty_state.h"

#include "app/ui/app_icons.h"
#include "app/ui/kit_looks.h"

#include <QPainter>
#include <QVBoxLayout>

EmptyState::EmptyState(uint iconCodePoint, AppLabel::TextSource title, Options options, QWidget *parent)
    : QWidget(parent)
    , m_background(std::move(options.background))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(0);
    outer->addStretch(1);

    auto *icon = new AppIconView(iconCodePoint, options.compact ? 40 : 48, &AppTheme::textPreview, this);
    outer->addWidget(icon, 0, Qt::AlignHCenter);
    outer->addSpacing(16);

    TextLook titleLook = TypeScale::kSubtitle;
    titleLook.weight = 600;
    m_title = new AppLabel(titleLook, std::move(title), this);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    outer->addWidget(m_title);

    // The source is asked once, here: if it is unset or gives an empty text now, no label or
    // spacing is made and hintLabel() stays null.
    if (options.hint && !options.hint().isEmpty()) {
        outer->addSpacing(8);
        m_hint = new AppLabel(TypeScale::kPreview, std::move(options.hint), this);
        m_hint->setAlignment(Qt::AlignHCenter);
        m_hint->setWordWrap(true);
        outer->addWidget(m_hint);
    }
    if (options.action) {
        outer->addSpacing(12);
        // From here the placeholder owns the action and deletes it with its other children.
        options.action->setParent(this);
        outer->addWidget(options.action, 0, Qt::AlignHCenter);
    }
    outer->addStretch(1);
}

void EmptyState::paintEvent(QPaintEvent *)
{
    // Without a background nothing is drawn, so the parent shows through.
    if (!m_background)
        return;
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(m_background));
}
