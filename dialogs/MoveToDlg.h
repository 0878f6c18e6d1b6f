// SPDX-License-Identifier: Apache-2.0
// "Move To": the printers the workspace watches, to choose where the
// selected jobs go. A printer they cannot go to is listed greyed, with the
// reason beside it.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QDialogButtonBox;
class QTreeWidget;

class CMoveToDlg : public QDialog
{
    Q_OBJECT
public:
    struct Choice {
        std::string sPrinter;
        std::string sWhyNot; // empty: the jobs can go there
    };

    explicit CMoveToDlg(std::vector<Choice> choices, QWidget* parent = nullptr);

    // The printer chosen, after OK.
    std::string Chosen() const { return m_sChosen; }
    QTreeWidget* List() const { return m_pList; }

public slots:
    void accept() override;

private:
    void UpdateOk();

    std::vector<Choice> m_choices;
    QTreeWidget* m_pList = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;
    std::string m_sChosen;
};
