// SPDX-License-Identifier: Apache-2.0
// The settings of a print server: this computer's or another the console
// watches.
#pragma once

#include <QDialog>
#include <string>

#include "platform/win32/SpoolerAdmin.h"

// Declares the dialog that loads the print server's switches, lets the user change them and sends
// them back when they differ.
class QCheckBox;

namespace presslet::printui {

class CServerPropSheet : public QDialog
{
    Q_OBJECT
public:
    CServerPropSheet(QWidget* owner, const std::string& server);

    bool Load();
    spooler::ServerSettings Settings() const;
    bool Apply();
    void accept() override;

    QCheckBox* m_pShare = nullptr;
    QCheckBox* m_pRemoteAny = nullptr;
    QCheckBox* m_pRemoteAdmin = nullptr;
    QCheckBox* m_pCancelAny = nullptr;
    QCheckBox* m_pHistory = nullptr;
    QCheckBox* m_pDebug = nullptr;

    // The server the sheet administers ("" for this computer's).
    const std::string& Server() const { return m_sServer; }

private:
    std::string m_sServer;
    // Settings as last read or accepted; Apply() compares the boxes with this to decide whether to
    // send.
    spooler::ServerSettings m_loaded;
};

} // namespace presslet::printui
