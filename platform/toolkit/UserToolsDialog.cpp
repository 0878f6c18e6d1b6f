// SPDX-License-Identifier: Apache-2.0
#include "platform/toolkit/UserToolsDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Edits a list of tools in a dialog, working on m_tools, the dialog's own list. Select shows one
// tool in the four fields and records its row in m_nCurrent, and Store writes the fields back to
// that row as the user types. Adding, removing and moving change m_tools first, then rebuild the
// list with FillList, then call Select, in that order. Typed changes reach m_tools at once, so
// after Cancel they are still there and only the dialog's result tells the two endings apart.
CUserToolsDialog::CUserToolsDialog(std::vector<CUserTool> tools, QWidget* parent)
    : QDialog(parent), m_tools(std::move(tools))
{
    setObjectName(QStringLiteral("UserToolsDialog"));
    setWindowTitle(tr("Customize User Tools"));
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("ToolList"));
    row->addWidget(m_pList, 1);
    auto* col = new QVBoxLayout;
    auto* add = new QPushButton(tr("&Add"), this);
    m_pRemove = new QPushButton(tr("&Remove"), this);
    m_pUp = new QPushButton(tr("Move &Up"), this);
    m_pDown = new QPushButton(tr("Move Do&wn"), this);
    for (QPushButton* b : {add, m_pRemove, m_pUp, m_pDown})
        col->addWidget(b);
    col->addStretch();
    row->addLayout(col);
    v->addLayout(row, 1);

    auto* form = new QFormLayout;
    const char* labels[4] = {QT_TR_NOOP("&Title:"), QT_TR_NOOP("&Program:"),
                             QT_TR_NOOP("A&rguments:"), QT_TR_NOOP("&Start in:")};
    // The field numbers are shared by the labels, Select, Store and SetField: 0 title, 1 program,
    // 2 arguments, 3 directory. Fields 1 and 3 name things on disk and get a browse button.
    for (int i = 0; i < 4; ++i) {
        m_pFields[i] = new QLineEdit(this);
        QWidget* field = m_pFields[i];
        if (i == 1 || i == 3) {
            auto* box = new QWidget(this);
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(m_pFields[i], 1);
            auto* browse = new QToolButton(box);
            browse->setText(QStringLiteral("..."));
            h->addWidget(browse);
            connect(browse, &QToolButton::clicked, this, [this, i]() {
                const QString s = i == 1 ? QFileDialog::getOpenFileName(this, tr("Program"))
                                         : QFileDialog::getExistingDirectory(this, tr("Start in"));
                if (!s.isEmpty())
                    m_pFields[i]->setText(s);
            });
            field = box;
        }
        form->addRow(tr(labels[i]), field);
        // textEdited comes from typing and not from setText, so Select can fill the fields one by
        // one without Store writing a half-filled set back.
        connect(m_pFields[i], &QLineEdit::textEdited, this, [this]() { Store(); });
    }
    m_pFields[2]->setToolTip(tr("Separated by spaces; double quotes keep an argument with spaces "
                                "together. No shell sees them."));
    v->addLayout(form);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(box);

    connect(add, &QPushButton::clicked, this, &CUserToolsDialog::AddTool);
    connect(m_pRemove, &QPushButton::clicked, this, &CUserToolsDialog::RemoveTool);
    connect(m_pUp, &QPushButton::clicked, this, [this]() { MoveTool(-1); });
    connect(m_pDown, &QPushButton::clicked, this, [this]() { MoveTool(1); });
    connect(m_pList, &QListWidget::currentRowChanged, this, &CUserToolsDialog::Select);
    FillList();
    // FillList keeps Select from reacting, so the first tool has to be shown explicitly. With no
    // tools, -1 empties and disables the fields.
    Select(m_tools.empty() ? -1 : 0);
    resize(480, 380);
}

void CUserToolsDialog::FillList()
{
    // Clearing the list reports a change of current row, which would make Select forget m_nCurrent
    // and blank the fields halfway through. Afterwards the list has no chosen row, so callers
    // follow up with Select.
    m_bFilling = true;
    m_pList->clear();
    for (const CUserTool& t : m_tools)
        m_pList->addItem(t.m_sTitle.isEmpty() ? t.m_sProgram : t.m_sTitle);
    m_bFilling = false;
}

void CUserToolsDialog::Select(int row)
{
    if (m_bFilling)
        return;
    // A row outside the list becomes -1, the one value that stands for no tool; the other methods
    // test for it before they index m_tools.
    m_nCurrent = row >= 0 && row < static_cast<int>(m_tools.size()) ? row : -1;
    const bool have = m_nCurrent >= 0;
    const CUserTool t = have ? m_tools[static_cast<size_t>(m_nCurrent)] : CUserTool();
    const QString values[4] = {t.m_sTitle, t.m_sProgram, t.m_sArguments, t.m_sDirectory};
    for (int i = 0; i < 4; ++i) {
        m_pFields[i]->setText(values[i]);
        m_pFields[i]->setEnabled(have);
    }
    m_pRemove->setEnabled(have);
    m_pUp->setEnabled(have && m_nCurrent > 0);
    // With three tools, row 2 gives 2 + 1 < 3, which is false, so the last tool cannot move down.
    m_pDown->setEnabled(have && m_nCurrent + 1 < static_cast<int>(m_tools.size()));
    // Differs only when code called Select; a click has already moved the list's row. The flag
    // stops the resulting signal from entering this method again.
    if (m_pList->currentRow() != m_nCurrent) {
        m_bFilling = true;
        m_pList->setCurrentRow(m_nCurrent);
        m_bFilling = false;
    }
}

void CUserToolsDialog::Store()
{
    // Without a chosen tool the fields belong to no entry, and m_nCurrent would be no valid index.
    if (m_nCurrent < 0)
        return;
    CUserTool& t = m_tools[static_cast<size_t>(m_nCurrent)];
    t.m_sTitle = m_pFields[0]->text();
    t.m_sProgram = m_pFields[1]->text();
    t.m_sArguments = m_pFields[2]->text();
    t.m_sDirectory = m_pFields[3]->text();
    // Keeps the visible name in step while typing; as in FillList, a tool without a title shows
    // its program.
    if (QListWidgetItem* item = m_pList->item(m_nCurrent))
        item->setText(t.m_sTitle.isEmpty() ? t.m_sProgram : t.m_sTitle);
}

void CUserToolsDialog::SetField(int nField, const QString& value)
{
    if (nField < 0 || nField > 3)
        return;
    m_pFields[nField]->setText(value);
    // setText does not emit textEdited, so the value has to be stored explicitly.
    Store();
}

void CUserToolsDialog::AddTool()
{
    // Tools beyond the limit would get no menu command, so a full list takes no more.
    if (static_cast<int>(m_tools.size()) >= CUserToolList::kMaxTools)
        return;
    CUserTool t;
    t.m_sTitle = tr("New Tool");
    m_tools.push_back(t);
    FillList();
    Select(static_cast<int>(m_tools.size()) - 1);
    // Puts the cursor on the placeholder title with all of it selected, so the first key typed
    // replaces it.
    m_pFields[0]->setFocus();
    m_pFields[0]->selectAll();
}

void CUserToolsDialog::RemoveTool()
{
    if (m_nCurrent < 0)
        return;
    m_tools.erase(m_tools.begin() + m_nCurrent);
    // The following tool moves into the freed row and is chosen next. Removing row 2 of three
    // gives min(2, 1) = 1, the new last one; removing the only tool gives -1, no choice.
    const int next = std::min(m_nCurrent, static_cast<int>(m_tools.size()) - 1);
    FillList();
    Select(next);
}

void CUserToolsDialog::MoveTool(int nDelta)
{
    const int to = m_nCurrent + nDelta;
    // The test of m_nCurrent is needed on its own: with no choice, -1 + 1 gives 0, which looks
    // like a valid target.
    if (m_nCurrent < 0 || to < 0 || to >= static_cast<int>(m_tools.size()))
        return;
    std::swap(m_tools[static_cast<size_t>(m_nCurrent)], m_tools[static_cast<size_t>(to)]);
    FillList();
    // Selects the new row, so the choice follows the moved tool and repeated clicks carry it
    // further.
    Select(to);
}
