// SPDX-License-Identifier: Apache-2.0
// The toolbar customisation dialog: a toolbars page (show, add, reset,
// delete bars), a commands page (button groups whose buttons are dragged
// onto a bar, or added to one from the keyboard) and a menu page (which
// popups of the menu bar show). Modeless: while it is open the bars take
// and give up buttons by dragging.
#pragma once

#include <QDialog>

class SECFrameWnd;
class QComboBox;
class QListWidget;
class QTabWidget;

class CCustomizeDialog : public QDialog
{
    Q_OBJECT
public:
    CCustomizeDialog(SECFrameWnd* pFrame, const QString& title);
    ~CCustomizeDialog() override;

    QTabWidget* Pages() const { return m_pPages; }
    // The commands page: the group chosen shows its buttons.
    void SelectGroup(int nIndex);
    QListWidget* GroupButtons() const { return m_pButtons; }
    // Adds the selected button of the commands page to the bar chosen in
    // the page's bar box, at its end.
    void AddSelectedButton();

protected:
    void done(int r) override;

private:
    QWidget* MakeToolbarsPage();
    QWidget* MakeCommandsPage();
    QWidget* MakeMenuPage();
    void FillBars();
    void FillBarBox();

    SECFrameWnd* m_pFrame;
    QTabWidget* m_pPages = nullptr;
    QListWidget* m_pBars = nullptr;
    QListWidget* m_pGroups = nullptr;
    QListWidget* m_pButtons = nullptr;
    QComboBox* m_pBarBox = nullptr;
    QListWidget* m_pPopups = nullptr;
};
