#pragma once

// The driver of the flow tests: a person at the real windows of the program.
//
// It acts only as a person can: a click lands on a widget found by its
// objectName or by its visible text only when that widget is visible, enabled,
// inside its window and the top-most widget at that point (no sheet, dialog,
// popup or sibling covers it); typing goes to the widget that has the keyboard
// focus; keys are pressed there. Results are read from what is on screen: the
// texts of visible labels, buttons, fields and list rows.
//
// A Person is either this process's windows (LocalPerson) or the windows of a
// second program started for a second user (RemotePerson, flow_world.h): both
// run the same actions, the remote one over a local socket.

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>

namespace qv::flows {

// The outcome of one step: failed steps say what a person would have seen
// (what covered the point, what was never shown).
struct FlowStep
{
    bool ok = true;
    QString message;
    QJsonObject result;

    static FlowStep failure(QString message) { return FlowStep{false, std::move(message), {}}; }
};

// Where to act: a widget by objectName and/or by its visible text, optionally
// inside a widget of the given objectName.
//
// Painted widgets (a feed of posts, a grid of pictures) have no child widget
// per thing a person presses; they list their areas through a read-only
// `Q_INVOKABLE QVariantList hitAreas() const` of maps {"name", "text", "item",
// "rect" (in the widget's coordinates)}. An area counts as a widget of that
// objectName showing that text; `item` picks the areas of one painted item
// (e.g. the post whose text contains it). The query only says WHERE: the click
// is still a real mouse press there, and only when the painted widget itself
// is the top-most one at that point. An area scrolled out of its view is
// scrolled to with the mouse wheel, as a person does.
struct Target
{
    QString name;
    QString text;
    QString within;
    // Text matches whole texts unless this is set (then: contains).
    bool partial = false;
    // Areas of a painted item whose "item" contains this.
    QString item;

    static Target byName(QString name, QString within = {}) { return Target{std::move(name), {}, std::move(within)}; }
    static Target byText(QString text, QString within = {}) { return Target{{}, std::move(text), std::move(within)}; }
    // A painted area by name inside the painted item that shows `item`.
    static Target area(QString name, QString item, QString within = {})
    {
        return Target{std::move(name), {}, std::move(within), false, std::move(item)};
    }
    QString describe() const;
    QJsonObject toJson() const;
    static Target fromJson(const QJsonObject &o);
};

// Runs one action of the command set on this process's windows. Commands are
// JSON objects ({"op": "click", ...}); RemotePerson sends the same objects.
FlowStep runAction(const QJsonObject &command);

// The default patience of a person waiting for something to show.
inline constexpr int kWaitMs = 15000;

// The bound of a wait on this machine: `ms` times QV_FLOW_PATIENCE (a whole
// factor, 4 when unset; 0 stays 0). A flow waits for what a person sees and
// goes on the moment it shows: the bound only ends a real hang, and a machine
// under load (builds beside the tests, two test runs at once, the flows
// pinned to two cores) takes several times as long as an idle one. Every
// wait of the driver (Person's actions) is scaled by it; a test's own
// QTRY_*_WITH_TIMEOUT or QTest::qWaitFor takes patience(ms) as its bound.
int patience(int ms);

class Person
{
public:
    explicit Person(QString label) : m_label(std::move(label)) {}
    virtual ~Person() = default;
    Person(const Person &) = delete;
    Person &operator=(const Person &) = delete;

    const QString &label() const { return m_label; }

    // A click (left, right or double) on the target, once it is clickable:
    // waits up to timeoutMs for it to show and be uncovered, then fails with
    // what was in the way.
    FlowStep click(const Target &target, int timeoutMs = kWaitMs);
    FlowStep clickByName(const QString &name, const QString &within = {}) { return click(Target::byName(name, within)); }
    FlowStep clickByText(const QString &text, const QString &within = {}) { return click(Target::byText(text, within)); }
    FlowStep rightClick(const Target &target, int timeoutMs = kWaitMs);
    // A click on a point of the target (x, y from its top-left corner; a
    // negative one from its right or bottom edge), as on a card's close mark.
    FlowStep clickAt(const Target &target, QPoint at, int timeoutMs = kWaitMs);
    FlowStep doubleClick(const Target &target, int timeoutMs = kWaitMs);
    // Types into the widget with the keyboard focus (non-Latin-1 text arrives
    // as an input method's commit, as emoji and Chinese do).
    FlowStep typeText(const QString &text);
    // A key or chord of QKeySequence's portable text ("Return", "Escape", "Ctrl+F").
    FlowStep pressKey(const QString &key);
    // Waits until the target is on screen (visible, not clipped out; it may be covered).
    FlowStep waitForVisible(const Target &target, int timeoutMs = kWaitMs);
    FlowStep waitForName(const QString &name, int timeoutMs = kWaitMs) { return waitForVisible(Target::byName(name), timeoutMs); }
    FlowStep waitForText(const QString &text, int timeoutMs = kWaitMs) { return waitForVisible(Target::byText(text), timeoutMs); }
    // Waits until no such target is on screen.
    FlowStep waitGone(const Target &target, int timeoutMs = kWaitMs);
    // The texts on screen (inside `within` when named), in window order.
    QStringList readTexts(const QString &within = {});
    // Whether the target is on screen now.
    bool sees(const Target &target);
    // Where the target shows now, in its window ({-1, -1} when it does not):
    // what is above or below what, as a person reads a list.
    QPoint placeOf(const Target &target);
    // How many such targets are on screen now.
    int count(const Target &target);
    // A named widget as seen: {"enabled", "checked" (switches, buttons and widgets with a checked property),
    // "badge" (rail entries: the count on the pill, "" without one),
    // "error" (text fields: the error line under the box, "" without one),
    // "luminance" 0..1}; empty when it is not on screen.
    QJsonObject stateOf(const QString &name);
    // Escape to an open popup (completion list, menu); nothing when none is open.
    FlowStep closePopup();
    // What the program last put on the clipboard (as a paste would give it).
    QString clipboard();
    // The named widget as it looks in its window (as a camera pointed at the
    // screen sees it); a null image when it is not on screen.
    QImage picture(const QString &name);
    // A web page in the front-most web view on screen (inside `within` when
    // named), read and clicked as a person does through the real view.
    // Waits until `script`, a function body run in the page ("return ..."),
    // gives a truthy value; the step's result holds it as "value".
    FlowStep pageWait(const QString &script, const QString &within = {}, int timeoutMs = kWaitMs);
    // The text the page shows in its element of the CSS selector, now ("" when none).
    QString pageText(const QString &selector, const QString &within = {});
    // A mouse click on the middle of the element of the CSS selector, scrolled
    // into view, once no sheet or dialog of the program covers it there.
    FlowStep pageClick(const QString &selector, const QString &within = {}, int timeoutMs = kWaitMs);
    // The windows as PNG files under `dir` (for looking at a failure).
    FlowStep screenshot(const QString &dir, const QString &stem);
    // Back to the windows' first screens, as each case of a flow starts: open
    // popups and menus closed, dialog windows (a file dialog) closed as their
    // title bar's close does, the sheets and dialogs of each window's layer
    // dismissed as a press beside them does, and each page stack (the
    // wallet's) taken back to its home. Done when none of them shows; what
    // was open is in the result's "closed" (texts of what was closed).
    FlowStep resetScreen();

    // Runs one command; LocalPerson in this process, RemotePerson in its own.
    virtual FlowStep run(const QJsonObject &command) = 0;

private:
    QString m_label;
};

// The windows of this process.
class LocalPerson : public Person
{
public:
    using Person::Person;
    FlowStep run(const QJsonObject &command) override { return runAction(command); }
};

} // namespace qv::flows

// Fails the running test with the step's message when the step failed.
#define QV_FLOW(step)                                                                                        \
    do {                                                                                                     \
        const ::qv::flows::FlowStep qvFlowStep_ = (step);                                                    \
        if (!qvFlowStep_.ok)                                                                                 \
            QFAIL(qPrintable(qvFlowStep_.message));                                                          \
    } while (false)
