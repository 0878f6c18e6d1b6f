// SPDX-License-Identifier: Apache-2.0
// How a server drives a printer: driverless (IPP Everywhere) for a device
// that speaks IPP, or a driver of the server's list, found with a filter.
// The Add Printer wizard's driver step and the dialog a printer's General
// page opens both show it.
#pragma once

#include <QDialog>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/win32/SpoolerAdmin.h"

class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace presslet::printui {

class CDriverChooser : public QWidget
{
    Q_OBJECT
public:
    explicit CDriverChooser(QWidget* parent = nullptr);
    void Fill(const std::vector<spooler::DriverData>& drivers);
    // Driverless is offered only for a device that speaks IPP, and chosen
    // then; otherwise a driver of the list.
    void Offer(bool bDriverless);
    bool IsComplete() const;
    // The chosen driver's name, or the driverless mark.
    std::string Driver() const;
    // What people call the choice ("IPP Everywhere" for driverless).
    QString MakeModel() const;

    QRadioButton* m_pDriverless = nullptr;
    QRadioButton* m_pWithDriver = nullptr;
    QLineEdit* m_pFilter = nullptr;
    QListWidget* m_pDrivers = nullptr;

signals:
    void changed();
};

// The chooser in a dialog of its own, for a printer that has a driver.
class CDriverDlg : public QDialog
{
    Q_OBJECT
public:
    // current: the printer's make and model, chosen when the list has it
    // (or driverless, for a printer that is).
    CDriverDlg(QWidget* owner, const std::vector<spooler::DriverData>& drivers, bool bDriverless,
               const QString& current = QString());
    // Whether the choice is the printer's current driver again.
    bool Unchanged() const;

    CDriverChooser* m_pChooser = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;

private:
    QString m_sCurrent;
    bool m_bCurrentDriverless = false;
};

// Whether a make and model is that of a printer driven without a driver.
bool IsDriverlessMakeModel(const QString& makeModel);

} // namespace presslet::printui
