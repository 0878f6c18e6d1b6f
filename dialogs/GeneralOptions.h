// SPDX-License-Identifier: Apache-2.0
// The program-wide options page ("Printer Options") and the Options sheet
// that shows it.
#pragma once

#include "platform/framework/PropertySheet.h"

class QCheckBox;
class CTolvUISettings;

class CGeneralOptions : public CPropertyPage
{
    Q_OBJECT
public:
    enum { IDD = 202, IDC_ERROR_INFO = 1071 };
    explicit CGeneralOptions(QWidget* pParent = nullptr);

    BOOL UpdateData(BOOL bSave) override;
    QWidget* Control(int nId) const;

    BOOL m_bEnableErrorTrapping = TRUE;

    // The Options command: "Presslet Options" with this page, starting from
    // the setting. On OK with a changed value the restart message is shown
    // and the value stored. Returns IDOK or IDCANCEL.
    static int RunOptionsSheet(CTolvUISettings& settings, QWidget* pParent = nullptr);
    // The sheet alone, for a caller that shows the restart message itself:
    // starts from bErrorTrapping; on OK stores the box there and returns
    // true.
    // With pAlerts the sheet has the "Alerts" page too, filled from those
    // settings and, on OK, stored back into them (they apply at once).
    static bool RunSheet(QWidget* pParent, BOOL& bErrorTrapping,
                         CTolvUISettings* pAlerts = nullptr);

private:
    QCheckBox* m_pCheck = nullptr;
};
