// SPDX-License-Identifier: Apache-2.0
// The folder tree's colours page ("Colors") and the "VazudEvezaz Options"
// sheet that shows it.
#pragma once

#include "platform/framework/PropertySheet.h"

class QLineEdit;
class CColorButton;
class CTolvUISettings;

class CPrintFoldersProperties : public CPropertyPage
{
    Q_OBJECT
public:
    enum {
        IDD = 199,
        IDC_PRINTER_ERROR_COLOR = 1069,
        IDC_PRINTER_DOCMAX_COLOR = 1068,
        IDC_FOLDER_DOCMAX_COLOR = 1121,
        IDC_PRINTER_DOCMAX = 1122,
        IDC_FOLDER_DOCMAX = 1123,
    };
    explicit CPrintFoldersProperties(QWidget* pParent = nullptr);

    BOOL UpdateData(BOOL bSave) override;
    QWidget* Control(int nId) const;

    int m_nFolderDocMax = 0;
    int m_nPrinterDocMax = 0;
    DWORD m_crFolderDocMax = 0;
    DWORD m_crPrinterDocMax = 0;
    DWORD m_crPrinterError = 0;

    // Customize Colors: fills the page from the settings, shows the sheet
    // and on OK copies the five values back. Returns IDOK (the caller
    // repaints the tree) or IDCANCEL.
    static int RunColorsSheet(CTolvUISettings& settings, QWidget* pParent = nullptr);

    // A whole integer with an optional sign, blanks around it allowed;
    // false for anything else, or a number out of the int range.
    static bool ParseInteger(const QString& sText, int& nValue);

private:
    CColorButton* m_pErrorColor = nullptr;
    CColorButton* m_pPrinterColor = nullptr;
    CColorButton* m_pFolderColor = nullptr;
    QLineEdit* m_pPrinterMax = nullptr;
    QLineEdit* m_pFolderMax = nullptr;
};
