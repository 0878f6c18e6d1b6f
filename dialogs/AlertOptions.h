// SPDX-License-Identifier: Apache-2.0
// The "Alerts" page of the Options sheet: which kinds of alert are raised,
// how long a job may wait, how long a printer must stay ready before it may
// alert again, and the program to run for each alert.
#pragma once

#include <functional>
#include <string>

#include "platform/framework/PropertySheet.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class CTolvUISettings;

class CAlertOptions : public CPropertyPage
{
    Q_OBJECT
public:
    enum { IDD = 210 };
    explicit CAlertOptions(QWidget* pParent = nullptr);

    BOOL UpdateData(BOOL bSave) override;

    // The page's values to and from the settings.
    void ReadFrom(const CTolvUISettings& settings);
    void StoreIn(CTolvUISettings& settings) const;

    // Asks for the alert program; by default a file dialog.
    std::function<std::string()> m_fnChooseProgram;

    BOOL m_bPrinterErrors = TRUE;
    BOOL m_bTonerLow = FALSE;
    BOOL m_bJobWaiting = TRUE;
    int m_nJobWaitMinutes = 15;
    BOOL m_bServerDown = TRUE;
    int m_nQuietSeconds = 120;
    std::string m_sProgram;

    QCheckBox* PrinterErrorsBox() const { return m_pPrinterErrors; }
    QCheckBox* TonerLowBox() const { return m_pTonerLow; }
    QCheckBox* JobWaitingBox() const { return m_pJobWaiting; }
    QCheckBox* ServerDownBox() const { return m_pServerDown; }
    QSpinBox* WaitMinutes() const { return m_pWaitMinutes; }
    QSpinBox* QuietSeconds() const { return m_pQuietSeconds; }
    QLineEdit* ProgramEdit() const { return m_pProgram; }
    QPushButton* ChooseButton() const { return m_pChoose; }
    QPushButton* ClearButton() const { return m_pClear; }

private:
    void Enable();

    QCheckBox* m_pPrinterErrors = nullptr;
    QCheckBox* m_pTonerLow = nullptr;
    QCheckBox* m_pJobWaiting = nullptr;
    QCheckBox* m_pServerDown = nullptr;
    QSpinBox* m_pWaitMinutes = nullptr;
    QSpinBox* m_pQuietSeconds = nullptr;
    QLineEdit* m_pProgram = nullptr;
    QPushButton* m_pChoose = nullptr;
    QPushButton* m_pClear = nullptr;
};
