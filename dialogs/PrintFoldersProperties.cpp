// SPDX-License-Identifier: Apache-2.0
#include "dialogs/PrintFoldersProperties.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dialogs/ColorButton.h"
#include "platform/framework/LocalText.h"
#include "platform/framework/Prompt.h"
#include "settings/UISettings.h"

CPrintFoldersProperties::CPrintFoldersProperties(QWidget* pParent)
    : CPropertyPage(IDD, tr("Colors"), pParent)
{
    auto* group = new QGroupBox(tr("Printer and Folder Colors"), this);
    auto makeButton = [&](int nId) {
        auto* b = new CColorButton(group);
        b->setObjectName(QStringLiteral("control%1").arg(nId));
        return b;
    };
    auto makeEdit = [&](int nId) {
        auto* e = new QLineEdit(group);
        e->setObjectName(QStringLiteral("control%1").arg(nId));
        e->setMaximumWidth(60);
        return e;
    };
    m_pErrorColor = makeButton(IDC_PRINTER_ERROR_COLOR);
    m_pPrinterColor = makeButton(IDC_PRINTER_DOCMAX_COLOR);
    m_pFolderColor = makeButton(IDC_FOLDER_DOCMAX_COLOR);
    m_pPrinterMax = makeEdit(IDC_PRINTER_DOCMAX);
    m_pFolderMax = makeEdit(IDC_FOLDER_DOCMAX);

    auto* grid = new QGridLayout(group);
    grid->addWidget(m_pErrorColor, 0, 0);
    grid->addWidget(new QLabel(tr("Printers with errors"), group), 0, 1, 1, 3);
    grid->addWidget(m_pPrinterColor, 1, 0);
    grid->addWidget(new QLabel(tr("Printers with more than"), group), 1, 1);
    grid->addWidget(m_pPrinterMax, 1, 2);
    grid->addWidget(new QLabel(tr("documents"), group), 1, 3);
    grid->addWidget(m_pFolderColor, 2, 0);
    grid->addWidget(new QLabel(tr("Folders with more than"), group), 2, 1);
    grid->addWidget(m_pFolderMax, 2, 2);
    grid->addWidget(new QLabel(tr("documents"), group), 2, 3);
    grid->setColumnStretch(4, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    outer->addStretch(1);
}

QWidget* CPrintFoldersProperties::Control(int nId) const
{
    switch (nId) {
    case IDC_PRINTER_ERROR_COLOR:
        return m_pErrorColor;
    case IDC_PRINTER_DOCMAX_COLOR:
        return m_pPrinterColor;
    case IDC_FOLDER_DOCMAX_COLOR:
        return m_pFolderColor;
    case IDC_PRINTER_DOCMAX:
        return m_pPrinterMax;
    case IDC_FOLDER_DOCMAX:
        return m_pFolderMax;
    default:
        return nullptr;
    }
}

// Checks the form first and leaves the range to toInt. For " -12 " the trimmed text is "-12", i
// moves to 1, the digits pass and nValue becomes -12. "12a" fails in the loop; "2147483648" passes
// it but fails in toInt. nValue is written on success only.
bool CPrintFoldersProperties::ParseInteger(const QString& sText, int& nValue)
{
    const QString s = sText.trimmed();
    int i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    // True for empty text (0 == 0) and for a lone sign (1 == 1), where the loop below would find
    // no character to reject.
    if (i == s.size())
        return false;
    // Only the ASCII digits pass; digits of other scripts are refused before toInt sees them.
    for (int j = i; j < s.size(); ++j)
        if (s[j] < QLatin1Char('0') || s[j] > QLatin1Char('9'))
            return false;
    bool bOk = false;
    const int n = s.toInt(&bOk);
    if (!bOk)
        return false;
    nValue = n;
    return true;
}

BOOL CPrintFoldersProperties::UpdateData(BOOL bSave)
{
    if (!bSave) {
        m_pFolderMax->setText(QString::number(m_nFolderDocMax));
        m_pPrinterMax->setText(QString::number(m_nPrinterDocMax));
        m_pFolderColor->SetColor(m_crFolderDocMax);
        m_pPrinterColor->SetColor(m_crPrinterDocMax);
        m_pErrorColor->SetColor(m_crPrinterError);
        return TRUE;
    }
    // In the order of the members; the first box that holds no integer is
    // named and gets the focus, and nothing is taken.
    int nFolder = 0, nPrinter = 0;
    for (auto [pEdit, pValue] : {std::pair{m_pFolderMax, &nFolder}, {m_pPrinterMax, &nPrinter}}) {
        if (!ParseInteger(pEdit->text(), *pValue)) {
            AfxMessageBox(ToLocal(tr("Please enter an integer.")), MB_OK | MB_ICONEXCLAMATION);
            pEdit->setFocus();
            pEdit->selectAll();
            return FALSE;
        }
    }
    m_nFolderDocMax = nFolder;
    m_nPrinterDocMax = nPrinter;
    m_crFolderDocMax = m_pFolderColor->GetColor();
    m_crPrinterDocMax = m_pPrinterColor->GetColor();
    m_crPrinterError = m_pErrorColor->GetColor();
    return TRUE;
}

int CPrintFoldersProperties::RunColorsSheet(CTolvUISettings& settings, QWidget* pParent)
{
    CPropertySheet sheet(tr("VazudEvezaz Options"), pParent, PSH_NOAPPLYNOW);
    CPrintFoldersProperties page;
    page.m_crFolderDocMax = settings.crFolderDocMax;
    page.m_crPrinterDocMax = settings.crPrinterDocMax;
    page.m_crPrinterError = settings.crPrinterError;
    page.m_nPrinterDocMax = settings.nPrinterDocMax;
    page.m_nFolderDocMax = settings.nFolderDocMax;
    sheet.AddPage(&page);
    const int nResult = sheet.DoModal();
    page.setParent(nullptr);
    if (nResult != IDOK)
        return nResult;
    settings.crFolderDocMax = page.m_crFolderDocMax;
    settings.crPrinterDocMax = page.m_crPrinterDocMax;
    settings.crPrinterError = page.m_crPrinterError;
    settings.nPrinterDocMax = page.m_nPrinterDocMax;
    settings.nFolderDocMax = page.m_nFolderDocMax;
    return nResult;
}
