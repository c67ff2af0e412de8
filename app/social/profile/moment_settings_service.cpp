/*
 * Holds the two moments settings and emits changed whenever they or the loading and saving flags
 * move, so a view only has to read them again. load fills them once; save puts new values in at
 * once and restores the old ones if the server call fails.
 */
#include "app/social/profile/moment_settings_service.h"

#include "app/social/moments/moments_api.h"
#include "app/social/profile/profile_port.h"

MomentSettingsService::MomentSettingsService(ProfilePort &session, QObject *parent)
    : QObject(parent), m_session(&session)
{
}

// 30 and " 30 " both give 30, while 30.5, true and "abc" give 0.
int MomentSettingsService::settingValue(const Json &settings, const char *key)
{
    const Json *v = qv::json::find(settings, {key});
    if (!v)
        return 0;
    if (v->is_number_integer())
        return v->get<int>();
    if (v->is_string()) {
        bool ok = false;
        const int parsed = qv::json::qstr(v->get<std::string>()).trimmed().toInt(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

void MomentSettingsService::setFixture(int visibility, int days, bool loading)
{
    m_fixture = true;
    m_defaultVisibility = visibility;
    m_visibleDays = days;
    m_loading = loading;
    emit changed();
}

QCoro::Task<void> MomentSettingsService::load()
{
    if (!m_session)
        co_return;
    QPointer<MomentSettingsService> guard(this);
    const MomentsResult<Json> settings = co_await m_session->momentsApi().settings();
    if (!guard || m_fixture)
        co_return;
    // A failed read skips the values but still ends the loading state, so the view does not wait
    // forever.
    if (settings.ok()) {
        m_defaultVisibility = settingValue(*settings, "defaultVisibility");
        m_visibleDays = settingValue(*settings, "visibleDays");
    }
    m_loading = false;
    emit changed();
}

QCoro::Task<std::optional<QString>> MomentSettingsService::save(int visibility, int days)
{
    // None also stands for success, so a caller cannot tell a skipped save from a finished one.
    if (m_saving || !m_session)
        co_return std::nullopt;
    // Remembered before the overwrite, as they are the only way back after a failure.
    const int oldVisibility = m_defaultVisibility;
    const int oldDays = m_visibleDays;
    m_defaultVisibility = visibility;
    m_visibleDays = days;
    m_saving = true;
    emit changed();
    QPointer<MomentSettingsService> guard(this);
    const MomentsResult<Json> saved = co_await m_session->momentsApi().updateSettings(visibility, days);
    if (!guard)
        co_return std::nullopt;
    std::optional<QString> failure;
    if (!saved.ok()) {
        m_defaultVisibility = oldVisibility;
        m_visibleDays = oldDays;
        failure = saved.error().message;
    }
    m_saving = false;
    emit changed();
    co_return failure;
}
