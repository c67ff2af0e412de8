#pragma once

// The empty-state placeholder: centred icon (48, or 40 when compact) in
// textPreview, the title (subtitle style, weight 600), an optional hint and an
// optional action widget; the whole area filled with `background` when given.

#include "app/ui/app_label.h"

#include <QWidget>

#include <optional>

class AppIconView;

struct EmptyStateOptions
{
    AppLabel::TextSource hint; // empty: no hint
    ColorRef background;       // empty: transparent
    bool compact = false;
    QWidget *action = nullptr; // taken over
};

class EmptyState : public QWidget
{
    Q_OBJECT
public:
    using Options = EmptyStateOptions;

    EmptyState(uint iconCodePoint, AppLabel::TextSource title, Options options = Options(),
               QWidget *parent = nullptr);

    AppLabel *titleLabel() const { return m_title; }
    AppLabel *hintLabel() const { return m_hint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppLabel *m_title;
    AppLabel *m_hint = nullptr;
    ColorRef m_background;
};
