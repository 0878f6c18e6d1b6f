// SPDX-License-Identifier: Apache-2.0
#include "net/AskForPasswordDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "platform/framework/LocalText.h"
#include "settings/DataProtection.h"

using presslet::settings::WipeSecret;

AskForPasswordDlg::AskForPasswordDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Enter Network Password"));
    setObjectName(QStringLiteral("AskForPasswordDlg"));

    auto* layout = new QVBoxLayout(this);
    m_pRefusedText = new QLabel(tr("The password was not accepted."));
    m_pRefusedText->setObjectName(QStringLiteral("refusedText"));
    m_pRefusedText->setVisible(false);
    layout->addWidget(m_pRefusedText);
    layout->addWidget(new QLabel(tr("Type your user name and password to access this resource.")));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Resource:")), 0, 0);
    m_pResourceText = new QLabel(tr("Unknown"));
    m_pResourceText->setObjectName(QStringLiteral("control1006"));
    m_pResourceText->setTextFormat(Qt::PlainText);
    grid->addWidget(m_pResourceText, 0, 1);

    auto* userLabel = new QLabel(tr("&User name:"));
    m_pUserNameEdit = new QLineEdit;
    m_pUserNameEdit->setObjectName(QStringLiteral("control1005"));
    userLabel->setBuddy(m_pUserNameEdit);
    grid->addWidget(userLabel, 1, 0);
    grid->addWidget(m_pUserNameEdit, 1, 1);

    auto* passwordLabel = new QLabel(tr("&Password:"));
    m_pPasswordEdit = new QLineEdit;
    m_pPasswordEdit->setObjectName(QStringLiteral("control1007"));
    m_pPasswordEdit->setEchoMode(QLineEdit::Password);
    // Keeps the password out of input-method history and the clipboard.
    m_pPasswordEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_pPasswordEdit->setContextMenuPolicy(Qt::NoContextMenu);
    passwordLabel->setBuddy(m_pPasswordEdit);
    grid->addWidget(passwordLabel, 2, 0);
    grid->addWidget(m_pPasswordEdit, 2, 1);
    layout->addLayout(grid);

    m_pSaveBox = new QCheckBox(tr("Save Password"));
    m_pSaveBox->setObjectName(QStringLiteral("control1072"));
    layout->addWidget(m_pSaveBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        FromControls();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    setTabOrder(m_pUserNameEdit, m_pPasswordEdit);
    setTabOrder(m_pPasswordEdit, m_pSaveBox);
    m_pSaveBox->setChecked(true);
    m_pPasswordEdit->setFocus();
}

AskForPasswordDlg::~AskForPasswordDlg()
{
    // Runs after Cancel as well as OK; the member and the edit box can each still hold the
    // password.
    WipeSecret(m_sPassword);
    m_pPasswordEdit->clear();
}

QWidget* AskForPasswordDlg::Control(int id) const
{
    switch (id) {
    case IDC_USERNAME:
        return m_pUserNameEdit;
    case IDC_RESOURCE:
        return m_pResourceText;
    case IDC_PASSWORD:
        return m_pPasswordEdit;
    case IDC_SAVE_PASSWORD:
        return m_pSaveBox;
    default:
        return nullptr;
    }
}

void AskForPasswordDlg::showEvent(QShowEvent* event)
{
    ToControls();
    QDialog::showEvent(event);
    // Typing starts in the password box, although the user name comes first in the tab order.
    m_pPasswordEdit->setFocus(Qt::OtherFocusReason);
}

void AskForPasswordDlg::ToControls()
{
    // With no resource given, the label keeps the "Unknown" it was made with.
    if (!m_sResource.empty())
        m_pResourceText->setText(FromLocal(m_sResource));
    m_pRefusedText->setVisible(m_bRefused);
    m_pUserNameEdit->setText(FromLocal(m_sUserName));
    m_pPasswordEdit->setText(FromLocal(m_sPassword));
    m_pSaveBox->setChecked(m_bSavePassword != FALSE);
}

void AskForPasswordDlg::FromControls()
{
    m_sUserName = ToLocal(m_pUserNameEdit->text());
    // The old password is wiped before the assignment, which may free its buffer with the
    // characters still in it.
    WipeSecret(m_sPassword);
    m_sPassword = ToLocal(m_pPasswordEdit->text());
    m_bSavePassword = m_pSaveBox->isChecked() ? TRUE : FALSE;
}

namespace {
// Creates widgets, so it must run on the application's thread; Ask sees to that.
bool AskOnThisThread(CPasswordRequest& request)
{
    AskForPasswordDlg dlg(QApplication::activeWindow());
    dlg.m_sResource = request.sResource;
    dlg.m_bRefused = request.bRefused;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    request.sUserName = dlg.m_sUserName;
    // The swap avoids another heap copy of the password. What the request held is wiped first and
    // ends up in the dialog, whose destructor wipes it again.
    WipeSecret(request.sPassword);
    request.sPassword.swap(dlg.m_sPassword);
    request.bSavePassword = dlg.m_bSavePassword;
    return true;
}
} // namespace

bool CDialogPasswordPrompt::Ask(CPasswordRequest& request)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Without a QApplication no widget can be made, so the request counts as unanswered, just as
    // after Cancel.
    if (!app)
        return false;
    // This test is also needed because a blocking queued call from a thread to itself would
    // deadlock.
    if (QThread::currentThread() == app->thread())
        return AskOnThisThread(request);
    // The lambda may use these locals by reference because this thread waits until it has run. If
    // the call cannot be made, answered stays false.
    bool answered = false;
    QMetaObject::invokeMethod(
        app, [&] { answered = AskOnThisThread(request); }, Qt::BlockingQueuedConnection);
    return answered;
}

void CDialogPasswordPrompt::WaitingForTurn()
{
    auto* app = QCoreApplication::instance();
    // On the application's thread, pending events are handled for up to 20 ms, so a dialog queued
    // there by another thread's Ask can open while this one waits. On other threads nothing is
    // done.
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

CDialogPasswordPrompt& DialogPasswordPrompt()
{
    // Made on the first call and shared by later ones; the language makes this happen once even
    // when threads race to it.
    static CDialogPasswordPrompt prompt;
    return prompt;
}
