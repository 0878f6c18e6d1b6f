// SPDX-License-Identifier: Apache-2.0
#include "platform/printui/TransferProgress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "platform/framework/OwnerWindow.h"
#include "platform/framework/WaitedWork.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/win32/Credentials.h"

namespace presslet::printui {

CTransferProgress::CTransferProgress(QWidget* owner, const QString& title, int nSteps)
    : CWaitWindow(framework::VisibleOwnerWindow(owner) != nullptr
                      ? framework::VisibleOwnerWindow(owner)
                      : owner)
{
    setObjectName(QStringLiteral("TransferProgress"));
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    m_pText = new QLabel(this);
    m_pText->setObjectName(QStringLiteral("message"));
    m_pText->setMinimumWidth(m_pText->fontMetrics().averageCharWidth() * 48);
    m_pBar = new QProgressBar(this);
    m_pBar->setRange(0, nSteps > 0 ? nSteps : 1);
    m_pBar->setValue(0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CancelButton());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText);
    layout->addWidget(m_pBar);
    layout->addLayout(buttons);
}

void CTransferProgress::SetStep(int nStep, const QString& text)
{
    m_pText->setText(text);
    m_pBar->setValue(nStep);
    if (isVisible())
        repaint();
}

int CTransferProgress::Step() const
{
    return m_pBar->value();
}

QString CTransferProgress::Text() const
{
    return m_pText->text();
}

DWORD CTransferProgress::Run(const std::string& target,
                             std::function<DWORD(spooler::CSpoolerAdmin&, std::string&)> request,
                             std::string& sMessage)
{
    sMessage.clear();
    if (IsCancelled())
        return ERROR_CANCELLED;
    spooler::CSpoolerAdmin* admin = ActiveAdmin();
    if (admin == nullptr)
        return ERROR_NOT_SUPPORTED;
    struct Answer {
        DWORD e = ERROR_SUCCESS;
        std::string message;
    };
    auto answer = std::make_shared<Answer>();
    framework::WaitOptions options;
    options.pOwner = this;
    options.pShown = this;
    const framework::WaitOutcome outcome = framework::RunWaited(
        [answer, admin, target, request = std::move(request)] {
            answer->e = spooler::RunWithCredentials(target, [&] {
                answer->message.clear();
                return request(*admin, answer->message);
            });
        },
        options);
    if (outcome == framework::WaitOutcome::Cancelled)
        return ERROR_CANCELLED;
    sMessage = answer->message;
    return answer->e;
}

} // namespace presslet::printui
