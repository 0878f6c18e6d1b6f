// SPDX-License-Identifier: Apache-2.0
// The progress of a printer's rename: each step with its state, and a
// Cancel that stops before the next step (what was done is then undone).
#pragma once

#include <QString>

#include <vector>

#include "app/PrinterRename.h"
#include "platform/framework/WaitWindow.h"

class QLabel;

class CRenameProgressWnd : public presslet::framework::CWaitWindow
{
    Q_OBJECT
public:
    CRenameProgressWnd(QWidget* parent, const QString& sPrinter, const QString& sNewName);
    ~CRenameProgressWnd() override;

    void SetState(CPrinterRename::Step step, CPrinterRename::State state);
    CPrinterRename::State StateOf(CPrinterRename::Step step) const;
    // The line under the steps (empty hides it).
    void SetNote(const QString& text);

private:
    struct Row {
        QLabel* pMark = nullptr;
        QLabel* pText = nullptr;
        CPrinterRename::State state = CPrinterRename::State::Waiting;
    };
    std::vector<Row> m_rows;
    QLabel* m_pNote = nullptr;
};
