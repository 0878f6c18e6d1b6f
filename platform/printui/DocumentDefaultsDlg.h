// SPDX-License-Identifier: Apache-2.0
// A printer's document defaults: each job default the printer supports,
// offered only with the values it supports, written as its defaults.
#pragma once

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/SpoolerAdmin.h"

class QWidget;

namespace presslet::printui {

class CDocumentDefaultsDlg : public QDialog
{
    Q_OBJECT
public:
    CDocumentDefaultsDlg(QWidget* owner, const std::string& printer);

    bool Load();
    // (keyword, value) of every default that differs from what was read.
    std::vector<std::pair<std::string, std::string>> Changes() const;
    bool Apply();
    void accept() override;

    // The control of an option (a QComboBox or, for a number, a QSpinBox).
    QWidget* Control(const std::string& keyword) const;

private:
    std::string m_sPrinter;
    std::vector<spooler::PrinterOption> m_options;
    std::vector<QWidget*> m_controls; // one per option
};

} // namespace presslet::printui
