// SPDX-License-Identifier: Apache-2.0
#include "platform/framework/PropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/framework/Prompt.h"

// Shows property pages as tabs and carries values between their members and controls. AddPage and
// UpdatePages fill the controls; OK and Apply go the other way, page by page in the order added,
// and stop at the first refusal. OnApply runs only after no page refused, so pages ahead of a
// refusing one have already taken their values.
CPropertySheet::CPropertySheet(const QString& sCaption, QWidget* pParent, DWORD dwFlags)
    : QDialog(pParent)
{
    setWindowTitle(sCaption);
    m_pTabs = new QTabWidget(this);
    QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
    if (!(dwFlags & PSH_NOAPPLYNOW))
        buttons |= QDialogButtonBox::Apply;
    m_pButtons = new QDialogButtonBox(buttons, this);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &CPropertySheet::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // With PSH_NOAPPLYNOW the box has no Apply button, button() returns null and nothing is
    // connected.
    if (QPushButton* apply = m_pButtons->button(QDialogButtonBox::Apply))
        connect(apply, &QPushButton::clicked, this, [this] {
            for (CPropertyPage* p : m_pages)
                if (!p->UpdateData(TRUE))
                    return;
            OnApply();
        });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addWidget(m_pButtons);
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    m_pages.push_back(pPage);
    // The tab widget becomes the page's parent and deletes it if it still exists when the sheet is
    // destroyed.
    m_pTabs->addTab(pPage, pPage->GetCaption());
    pPage->UpdateData(FALSE);
}

bool CPropertySheet::HasApplyButton() const
{
    return m_pButtons->button(QDialogButtonBox::Apply) != nullptr;
}

void CPropertySheet::UpdatePages()
{
    for (CPropertyPage* p : m_pages)
        p->UpdateData(FALSE);
}

void CPropertySheet::accept()
{
    for (CPropertyPage* p : m_pages)
        if (!p->UpdateData(TRUE)) {
            m_pTabs->setCurrentWidget(p);
            return;
        }
    if (!OnApply())
        return;
    // Ends exec() with Accepted, which DoModal turns into IDOK.
    QDialog::accept();
}

int CPropertySheet::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
