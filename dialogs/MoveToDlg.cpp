// SPDX-License-Identifier: Apache-2.0
#include "dialogs/MoveToDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/framework/LocalText.h"
#include "resources/Images.h"

CMoveToDlg::CMoveToDlg(std::vector<Choice> choices, QWidget* parent)
    : QDialog(parent), m_choices(std::move(choices))
{
    setObjectName(QStringLiteral("MoveToDlg"));
    setWindowTitle(tr("Move To"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pLabel = new QLabel(tr("&Move the selected documents to:"), this);
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("MoveToPrinters"));
    m_pList->setAccessibleName(tr("Printers"));
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({tr("Printer"), tr("Why not")});
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    pLabel->setBuddy(m_pList);
    const QIcon icon = images::PrinterImage(images::IMG_PRINTER_LOCAL);
    QTreeWidgetItem* pFirst = nullptr;
    for (const Choice& c : m_choices) {
        auto* pItem = new QTreeWidgetItem(m_pList);
        pItem->setText(0, FromLocal(c.sPrinter));
        pItem->setIcon(0, icon);
        pItem->setData(0, Qt::UserRole, FromLocal(c.sPrinter));
        if (!c.sWhyNot.empty()) {
            // Shown, so that the user sees why it is not offered.
            pItem->setText(1, FromLocal(c.sWhyNot));
            pItem->setToolTip(0, FromLocal(c.sWhyNot));
            pItem->setToolTip(1, FromLocal(c.sWhyNot));
            pItem->setFlags(Qt::NoItemFlags);
        } else if (pFirst == nullptr) {
            pFirst = pItem;
        }
    }
    m_pList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_pList->header()->setStretchLastSection(true);
    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(pLabel);
    pLayout->addWidget(m_pList);
    pLayout->addWidget(m_pButtons);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &CMoveToDlg::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CMoveToDlg::UpdateOk);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* pItem) {
        if (pItem != nullptr && (pItem->flags() & Qt::ItemIsEnabled))
            accept();
    });
    if (pFirst != nullptr)
        m_pList->setCurrentItem(pFirst);
    UpdateOk();
    resize(520, 320);
}

void CMoveToDlg::UpdateOk()
{
    QTreeWidgetItem* pItem = m_pList->currentItem();
    const bool bOk =
        pItem != nullptr && pItem->isSelected() && (pItem->flags() & Qt::ItemIsEnabled);
    m_pButtons->button(QDialogButtonBox::Ok)->setEnabled(bOk);
}

void CMoveToDlg::accept()
{
    QTreeWidgetItem* pItem = m_pList->currentItem();
    if (pItem == nullptr || !(pItem->flags() & Qt::ItemIsEnabled))
        return;
    m_sChosen = ToLocal(pItem->data(0, Qt::UserRole).toString());
    QDialog::accept();
}
