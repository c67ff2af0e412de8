#pragma once

// The signed-in user's two moments settings (who sees a new post by default,
// how far back friends may look) as the own profile shows them: read once,
// saved optimistically, and put back as they were when the service refuses.
//
// Main thread.

#include "app/core/json/json.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ProfilePort;

class MomentSettingsService : public QObject
{
    Q_OBJECT
public:
    explicit MomentSettingsService(ProfilePort &session, QObject *parent = nullptr);

    // A settings value: an integer, or a text read as one, else 0.
    static int settingValue(const Json &settings, const char *key);

    int defaultVisibility() const { return m_defaultVisibility; }
    int visibleDays() const { return m_visibleDays; }
    // Until the first read ended (whatever it gave).
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }

    // Reads the settings; a failed read keeps them at 0.
    QCoro::Task<void> load();
    // Saves (visibility, days), shown at once; on failure the earlier values
    // come back and the service's message is answered. Nothing while a save runs.
    QCoro::Task<std::optional<QString>> save(int visibility, int days);

    // Tools (uishots): these settings as read; the service's answer is ignored.
    void setFixture(int visibility, int days, bool loading);

signals:
    void changed();

private:
    QPointer<ProfilePort> m_session;
    int m_defaultVisibility = 0;
    int m_visibleDays = 0;
    bool m_loading = true;
    bool m_saving = false;
    bool m_fixture = false;
};
