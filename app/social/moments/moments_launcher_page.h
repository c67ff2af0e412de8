#pragma once

// The main window's moments destination: moments live in a window of their
// own, so this page only says so and offers a button that opens that window
// (or brings it to the front).
//
// Main thread.

#include <QWidget>

#include <functional>

class AppButton;

class MomentsLauncherPage : public QWidget
{
    Q_OBJECT
public:
    explicit MomentsLauncherPage(std::function<void()> openMomentsWindow, QWidget *parent = nullptr);
    AppButton *openButton() const { return m_open; }

private:
    AppButton *m_open;
};
