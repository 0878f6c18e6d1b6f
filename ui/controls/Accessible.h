// SPDX-License-Identifier: Apache-2.0
// What screen readers learn of the controls we paint ourselves: Qt knows
// its own widgets, but a widget that draws its text or picture by hand
// reads as an empty, nameless area unless it is described here.
//   CStaticEx          static text, named by its text
//   CStaticHyperlink   a link, named by its text, pressed to open it
//   CTrackingIconButton a button, named by its text, else its tooltip
//   CSplashWnd         a window named after the program
// Any other widget can be given a role with SetAccessibleRole; its name is
// then its accessibleName.
#pragma once

#include <QAccessible>

class QWidget;

namespace accessible {

// Once per process; every control above calls it when it is made.
void InstallControlInterfaces();

// The widget reads as role (a pane drawn by hand, for one).
void SetAccessibleRole(QWidget* pWidget, QAccessible::Role role);

// Tells a listening screen reader that the widget's name changed.
void NotifyNameChanged(QWidget* pWidget);

} // namespace accessible
