// SPDX-License-Identifier: Apache-2.0
#include "dialogs/RenameProgressWnd.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using Step = CPrinterRename::Step;
using State = CPrinterRename::State;

CRenameProgressWnd::CRenameProgressWnd(QWidget* parent, const QString& sPrinter,
                                       const QString& sNewName)
    : CWaitWindow(parent)
{
    setObjectName(QStringLiteral("RenameProgressWnd"));
    setWindowTitle(tr("Rename Printer"));
    auto* heading = new QLabel(tr("Renaming %1 to %2").arg(sPrinter, sNewName), this);
    heading->setWordWrap(true);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < CPrinterRename::kSteps; ++i) {
        Row row;
        row.pMark = new QLabel(this);
        row.pMark->setObjectName(QStringLiteral("mark%1").arg(i));
        row.pMark->setMinimumWidth(
            row.pMark->fontMetrics().horizontalAdvance(QStringLiteral("MM")));
        row.pMark->setAlignment(Qt::AlignCenter);
        row.pText = new QLabel(CPrinterRename::StepText(static_cast<Step>(i)), this);
        row.pText->setObjectName(QStringLiteral("step%1").arg(i));
        grid->addWidget(row.pMark, i, 0);
        grid->addWidget(row.pText, i, 1);
        m_rows.push_back(row);
    }
    m_pNote = new QLabel(this);
    m_pNote->setObjectName(QStringLiteral("note"));
    m_pNote->setWordWrap(true);
    m_pNote->hide();
    connect(this, &CWaitWindow::cancelled, this,
            [this] { SetNote(tr("Stopping after this step; what was done is undone.")); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CancelButton());
    auto* box = new QVBoxLayout(this);
    box->addWidget(heading);
    box->addLayout(grid);
    box->addWidget(m_pNote);
    box->addLayout(buttons);
    box->setSizeConstraint(QLayout::SetMinimumSize);
    heading->setMinimumWidth(360);
    for (int i = 0; i < CPrinterRename::kSteps; ++i)
        SetState(static_cast<Step>(i), State::Waiting);
}

CRenameProgressWnd::~CRenameProgressWnd() = default;

void CRenameProgressWnd::SetState(Step step, State state)
{
    const auto i = static_cast<std::size_t>(step);
    if (i >= m_rows.size())
        return;
    Row& row = m_rows[i];
    row.state = state;
    QString mark;
    QString tip;
    switch (state) {
    case State::Waiting:
        break;
    case State::Running:
        mark = QStringLiteral("\u25B6");
        tip = tr("Running");
        break;
    case State::Done:
        mark = QStringLiteral("\u2714");
        tip = tr("Done");
        break;
    case State::Failed:
        mark = QStringLiteral("\u2716");
        tip = tr("Failed");
        break;
    case State::Undone:
        mark = QStringLiteral("\u21B6");
        tip = tr("Undone");
        break;
    }
    row.pMark->setText(mark);
    row.pMark->setToolTip(tip);
    QFont f = row.pText->font();
    f.setBold(state == State::Running);
    row.pText->setFont(f);
    row.pText->setEnabled(state != State::Waiting && state != State::Undone);
    if (isVisible())
        repaint();
}

State CRenameProgressWnd::StateOf(Step step) const
{
    const auto i = static_cast<std::size_t>(step);
    return i < m_rows.size() ? m_rows[i].state : State::Waiting;
}

void CRenameProgressWnd::SetNote(const QString& text)
{
    m_pNote->setText(text);
    m_pNote->setVisible(!text.isEmpty());
    if (isVisible())
        adjustSize();
}
