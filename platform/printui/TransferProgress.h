// SPDX-License-Identifier: Apache-2.0
// The window shown while Export and Import Printers go through their
// printers one request at a time: which printer, how far, and Cancel.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "platform/framework/WaitWindow.h"
#include "platform/win32/SpoolerAdmin.h"

class QLabel;
class QProgressBar;

namespace presslet::printui {

class CTransferProgress : public framework::CWaitWindow
{
    Q_OBJECT
public:
    CTransferProgress(QWidget* owner, const QString& title, int nSteps);

    // Says which step runs now (0 for the first), and paints at once.
    void SetStep(int nStep, const QString& text);
    int Step() const;
    QString Text() const;

    // One request to the administration interface about target, run off
    // this thread while the window shows (its Cancel ends the wait); a
    // server that refuses who we are gets its credentials asked once. The
    // server's own words for a failure go to sMessage. ERROR_CANCELLED when
    // the user stopped waiting: the request may still run on, and owns what
    // it touches.
    DWORD Run(const std::string& target,
              std::function<DWORD(spooler::CSpoolerAdmin&, std::string&)> request,
              std::string& sMessage);

    QLabel* m_pText = nullptr;
    QProgressBar* m_pBar = nullptr;
};

} // namespace presslet::printui
