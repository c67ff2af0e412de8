#pragma once

// The OAuth consent dialog of a first-party DApp (who asks, the scopes it
// wants, Deny / Allow) and the scope vocabulary it shares with the
// authorization page: seven known scopes, each with a title, a description
// and a glyph in the current language.
//
// Main thread.

#include "app/core/models/dapp_info.h"

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class ProfileChromeDialogFrame;
class QAbstractButton;
class QVBoxLayout;

namespace DappScopes {

bool known(const QString &scope);
// The title of a known scope, else the scope itself.
QString title(const QString &scope);
// The description of a known scope, else the scope itself.
QString description(const QString &scope);
QString glyph(const QString &scope);

} // namespace DappScopes

class DappAuthSheet : public QWidget
{
    Q_OBJECT
public:
    DappAuthSheet(const DappInfo &dapp, const QStringList &scopes, QWidget *parent = nullptr);

    // The host of a home URL ("" when missing, empty or not parsable).
    static QString hostOf(const std::optional<QString> &homeUrl);
    // The sheet over the window of `context`: true only for "Allow".
    static QCoro::Task<bool> show(QWidget *context, DappInfo dapp, QStringList scopes);
    // Opens it and calls `done` with the answer (tests, screenshots).
    static DappAuthSheet *open(QWidget *context, const DappInfo &dapp, const QStringList &scopes,
                               std::function<void(bool)> done = {});

    QAbstractButton *allowButton() const { return m_allow; }
    QAbstractButton *denyButton() const { return m_deny; }
    ProfileChromeDialogFrame *frame() const { return m_frame; }

signals:
    void answered(bool allowed);

private:
    void buildHeader(QVBoxLayout &col, QWidget *content, const DappInfo &dapp);
    void buildScopes(QVBoxLayout &col, QWidget *content, const QStringList &scopes);
    void buildNote(QVBoxLayout &col, QWidget *content);
    void buildActions(QVBoxLayout &outer);

    QAbstractButton *m_allow = nullptr;
    QAbstractButton *m_deny = nullptr;
    ProfileChromeDialogFrame *m_frame = nullptr;
};
