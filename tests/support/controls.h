#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "browser/browser_view.h"
#include "game/closing_notice.h"
#include "game/game_window.h"
#include "launcher/launcher_window.h"
#include "widgets/skinned_button.h"

// A control of a `Window` by what it is for, and its type: the windows keep
// the object names of the old layout, which say nothing to a reader.
template <class Window, class T = QWidget>
struct Role {
    const char* objectName;
};

using quorvane::widgets::SkinnedButton;

// Every control the tests use. The types make a role of one window useless
// on another, where the same old name means another control.
inline constexpr Role<LauncherWindow, SkinnedButton> kOfficialSiteLink{
    LauncherWindow::kOfficialSiteLink};
inline constexpr Role<LauncherWindow, SkinnedButton> kTopUpLink{LauncherWindow::kTopUpLink};
inline constexpr Role<LauncherWindow, SkinnedButton> kServiceLink{LauncherWindow::kServiceLink};
inline constexpr Role<LauncherWindow, SkinnedButton> kGameCentreLink{
    LauncherWindow::kGameCentreLink};
inline constexpr Role<LauncherWindow, SkinnedButton> kLauncherCloseButton{
    LauncherWindow::kCloseButton};
inline constexpr Role<LauncherWindow, SkinnedButton> kClearCacheButton{
    LauncherWindow::kClearCacheButton};
inline constexpr Role<LauncherWindow, QLineEdit> kAddressBox{LauncherWindow::kAddressBox};
inline constexpr Role<LauncherWindow, QPushButton> kGoButton{LauncherWindow::kGoButton};
inline constexpr Role<LauncherWindow, BrowserView> kLauncherPage{LauncherWindow::kBrowser};
inline constexpr Role<LauncherWindow, QTimer> kLauncherServerTimer{LauncherWindow::kServerTimer};

inline constexpr Role<GameWindow, SkinnedButton> kExitButton{GameWindow::kExitButton};
inline constexpr Role<GameWindow, SkinnedButton> kSizeToggleButton{GameWindow::kSizeToggleButton};
inline constexpr Role<GameWindow, SkinnedButton> kMinimiseButton{GameWindow::kMinimiseButton};
inline constexpr Role<GameWindow, SkinnedButton> kHideButton{GameWindow::kHideButton};
inline constexpr Role<GameWindow, SkinnedButton> kRefreshButton{GameWindow::kRefreshButton};
inline constexpr Role<GameWindow, SkinnedButton> kSwitchServerButton{
    GameWindow::kSwitchServerButton};
inline constexpr Role<GameWindow> kTitleStrip{GameWindow::kTitleStrip};
inline constexpr Role<GameWindow> kStripBackground{GameWindow::kStripBackground};
inline constexpr Role<GameWindow> kButtonArea{GameWindow::kButtonArea};
inline constexpr Role<GameWindow, QLabel> kGameTitle{GameWindow::kTitleLabel};
inline constexpr Role<GameWindow> kGamePagePanel{GameWindow::kBrowserPanel};
inline constexpr Role<GameWindow, BrowserView> kGamePage{GameWindow::kBrowser};
inline constexpr Role<GameWindow, QSystemTrayIcon> kTrayIcon{GameWindow::kTrayIcon};
inline constexpr Role<GameWindow, QTimer> kExitTimer{GameWindow::kExitTimer};

inline constexpr Role<ClosingNotice> kNoticeBanner{ClosingNotice::kBanner};
inline constexpr Role<ClosingNotice, QLabel> kNoticeText{ClosingNotice::kClosesText};
inline constexpr Role<ClosingNotice, QLabel> kNoticeCountdown{ClosingNotice::kCountdownLabel};
inline constexpr Role<ClosingNotice, SkinnedButton> kNoticeCloseButton{ClosingNotice::kCloseButton};
inline constexpr Role<ClosingNotice, QTimer> kNoticeTimer{ClosingNotice::kCountdownTimer};

// The window's control in that role; a test that asks for a control the
// window does not have fails there.
template <class Window, class T>
T* Control(const Window* window, Role<Window, T> role) {
    T* control = window->template findChild<T*>(QLatin1String(role.objectName));
    if (!control) {
        ADD_FAILURE() << "no control " << role.objectName << " in "
                      << window->objectName().toStdString();
        throw std::runtime_error(std::string("no control ") + role.objectName);
    }
    return control;
}
