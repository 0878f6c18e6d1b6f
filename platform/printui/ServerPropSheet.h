// SPDX-License-Identifier: Apache-2.0
// The settings of this computer's print server.
#pragma once

#include <QDialog>
#include <string>

#include "platform/win32/SpoolerAdmin.h"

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

private:
    spooler::ServerSettings m_loaded;
};

} // namespace presslet::printui
