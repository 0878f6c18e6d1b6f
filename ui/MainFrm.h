// SPDX-License-Identifier: Apache-2.0
// The main window: menu bar, toolbars, status bar and the main view; it
// relays the document's posted updates to the views, runs the user tools
// and keeps the bars' state.
#pragma once

#include <functional>
#include <string>

#include "platform/toolkit/SECFrameWnd.h"

class CDemoFallbackBar;
class CMainView;
class QIcon;

// The program's icon: the desktop theme's, else our own drawing.
QIcon ProgramIcon();
class CTolvDoc;
class QRect;

// Where the window opens when no size of it was stored: most of the
// screen's free area, centred, never smaller than 900 by 600 unless the
// screen itself is.
QRect DefaultFrameGeometry(const QRect& available);

class CMainFrame : public SECFrameWnd
{
    Q_OBJECT
public:
    explicit CMainFrame(CTolvDoc& doc, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CMainView* MainView() const { return m_pMainView; }
    CTolvDoc& Document() const { return m_doc; }

    // The framework's frame
    void ActivateFrame() override;

    // 32803 with either view active: a folder with the first free name,
    // selected with its label open for editing.
    void OnNewFolder();
    // The default action of an alert: the window comes up with the printer
    // selected in the folder tree (the first folder that lists it).
    void ShowPrinter(const std::string& sPrinter);
    // Shows the Network tab (and the pane it is in) and asks for a server
    // to list there.
    void OnAddServer();
    // 43044 + i.
    void OnUserTool(int i);
    // 57680 / 57681: the keyboard focus to the next or previous pane.
    void MoveToPane(int nDelta);

    // The size and state of the window and of its bars go to the profile.
    void SaveWindowState() const;

    // The simulated network stands in for a CUPS server that did not
    // answer: a bar above the panes and the title say so. The bar's Retry
    // runs probe; onAnswered is called when a server answered it.
    void ShowDemoFallback(std::function<bool()> probe, std::function<void()> onAnswered);
    CDemoFallbackBar* DemoFallbackBar() const { return m_pFallbackBar; }

protected:
    void OnInitMenuPopup(QMenu* pMenu, int nPos) override;
    void closeEvent(QCloseEvent* e) override;
    UINT MapAccelerator(UINT nID) const override;
    UINT MapButton(UINT nID) const override;

private:
    void ListRecentFiles(QMenu* pMenu);

    CTolvDoc& m_doc;
    CMainView* m_pMainView = nullptr;
    CDemoFallbackBar* m_pFallbackBar = nullptr;
    std::vector<QAction*> m_recentActions;
};
