// SPDX-License-Identifier: Apache-2.0
// Dockable toolbars whose buttons the user may change: the default bars a
// program defines, bars the user adds, the button groups offered for
// dragging, and the saved layout. Every button is a command number (0 is a
// separator) bound through the command binder.
#pragma once

#include <QObject>
#include <QString>
#include <QToolBar>
#include <vector>

#include "platform/win32/Win32Types.h"

class CCommandBinder;
class CWinApp;
class QMainWindow;

// The mime type of a dragged button: its command number as text.
constexpr const char* kButtonMimeType = "application/x-presslet-command";

class CDockToolBar : public QToolBar
{
    Q_OBJECT
public:
    CDockToolBar(const QString& title, CCommandBinder* pBinder, QWidget* parent);

    const std::vector<UINT>& Buttons() const { return m_buttons; }
    void SetButtons(const std::vector<UINT>& ids);
    void InsertButton(UINT nID, int index);
    void RemoveButtonAt(int index);

    // While customizing, buttons are dragged on, off and along the bar.
    void SetCustomizing(bool bOn);
    bool IsCustomizing() const { return m_bCustomizing; }

signals:
    void ButtonsChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Rebuild();
    int IndexAt(const QPoint& pos) const;

    CCommandBinder* m_pBinder;
    std::vector<UINT> m_buttons;
    bool m_bCustomizing = false;
    QPoint m_pressPos;
    int m_nPressIndex = -1;
};

struct CButtonGroup {
    QString m_sName;
    std::vector<UINT> m_ids;
};

class CToolBarManager : public QObject
{
    Q_OBJECT
public:
    CToolBarManager(QMainWindow* pFrame, CCommandBinder* pBinder);

    // A bar the program defines; objectName is its saved name.
    CDockToolBar* DefineDefaultBar(const QString& objectName, const QString& title,
                                   const std::vector<UINT>& ids,
                                   Qt::ToolBarArea area = Qt::TopToolBarArea);
    void DefineGroup(const QString& name, const std::vector<UINT>& ids);
    const std::vector<CButtonGroup>& Groups() const { return m_groups; }

    std::vector<CDockToolBar*> Bars() const;
    CDockToolBar* Bar(const QString& objectName) const;
    bool IsUserBar(const CDockToolBar* pBar) const;

    // A new, empty, floating-ready bar of the user's.
    CDockToolBar* NewUserBar(const QString& title);
    void DeleteUserBar(CDockToolBar* pBar);
    // A default bar gets its defined buttons back.
    void ResetBar(CDockToolBar* pBar);

    void SetCustomizing(bool bOn);

    // The layout and the buttons of every bar under the profile section.
    void SaveState(const CWinApp& app, const char* section) const;
    // Missing or damaged state leaves the bars as defined.
    void LoadState(const CWinApp& app, const char* section);

private:
    struct DefaultBar {
        QString m_sName;
        std::vector<UINT> m_ids;
    };
    CDockToolBar* MakeBar(const QString& objectName, const QString& title);

    QMainWindow* m_pFrame;
    CCommandBinder* m_pBinder;
    std::vector<DefaultBar> m_defaults;
    std::vector<CButtonGroup> m_groups;
    int m_nNextUserBar = 1;
};
