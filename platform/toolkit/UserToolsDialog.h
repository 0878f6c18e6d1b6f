// SPDX-License-Identifier: Apache-2.0
// Edits the user tools: a list in menu order and, for the selected tool,
// its title, program, arguments and start folder.
#pragma once

#include <QDialog>
#include <vector>

#include "platform/toolkit/UserTool.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class CUserToolsDialog : public QDialog
{
    Q_OBJECT
public:
    CUserToolsDialog(std::vector<CUserTool> tools, QWidget* parent = nullptr);

    const std::vector<CUserTool>& Tools() const { return m_tools; }

    // The same as the buttons.
    void AddTool();
    void RemoveTool();
    void MoveTool(int nDelta);
    void SetField(int nField, const QString& value);
    QListWidget* List() const { return m_pList; }

private:
    void Select(int row);
    void Store();
    void FillList();

    std::vector<CUserTool> m_tools;
    int m_nCurrent = -1;
    QListWidget* m_pList = nullptr;
    QLineEdit* m_pFields[4] = {};
    QPushButton* m_pRemove = nullptr;
    QPushButton* m_pUp = nullptr;
    QPushButton* m_pDown = nullptr;
    bool m_bFilling = false;
};
