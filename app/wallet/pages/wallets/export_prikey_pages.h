#pragma once

// Private key export: the checklist of three statements (ExportPrikeyGuidePage)
// whose Next hands over to the caller, and the key page (ExportPrikeyPage),
// the key hidden until tapped, with a copy button. The key lives only in the
// key page and is never logged.

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class AppButton;
class QTextEdit;

namespace qv::wallet {


class ExportPrikeyGuidePage : public QWidget
{
    Q_OBJECT
public:
    // Runs with the guide page when all three statements are ticked and Next
    // is pressed; the page stays unless the callback replaces it.
    using OnConfirm = std::function<void(QWidget *guide)>;

    explicit ExportPrikeyGuidePage(OnConfirm onConfirm, QWidget *parent = nullptr);

    bool allChecked() const { return m_checked[0] && m_checked[1] && m_checked[2]; }
    bool isChecked(int row) const { return m_checked.at(size_t(row)); }
    void toggle(int row);
    // Next: calls back only while all three are ticked.
    void next();
    AppButton *nextButton() const { return m_next; }

    // Pushes the guide on the navigator of `context`.
    static void show(QWidget *context, OnConfirm onConfirm);

private:
    void sync();

    OnConfirm m_onConfirm;
    std::array<bool, 3> m_checked{false, false, false};
    std::array<QWidget *, 3> m_marks{};
    AppButton *m_next;
};

class ExportPrikeyPage : public QWidget
{
    Q_OBJECT
public:
    explicit ExportPrikeyPage(QString privateKey, QWidget *parent = nullptr);
    ~ExportPrikeyPage() override;

    bool keyShown() const { return m_shown; }
    void toggleShown();
    // Puts the whole key on the clipboard (shown or not) and confirms it.
    void copyKey();

private:
    void sync();

    QString m_key;
    bool m_shown = false;
    QWidget *m_hidden;
    QWidget *m_visible;
    QTextEdit *m_keyLabel;
    QWidget *m_card;
};

} // namespace qv::wallet
