// SPDX-License-Identifier: Apache-2.0
#include "ui/jobs/JobDeletion.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Shared/include/Job.h"
#include "app/ReasonText.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/SpoolerBackend.h"

namespace {

// Cancels a list of jobs in time slices on the thread of the event loop. Start runs the first Turn
// directly; each Turn works on from m_nNext until its time is up and arms a zero timer for the
// next, and the one that reaches the end calls Finish, which emits Finished. Meanwhile the owner
// reports vanished jobs through Forget or ForgetAll, which empty their slots so that Turn skips
// them. Failures gather along the way and Report turns them into text afterwards.
std::string Text(const char* s)
{
    return s != nullptr ? std::string(s) : std::string();
}

} // namespace

CJobDeletion::CJobDeletion(std::vector<CJob*> jobs, QWidget* pWindow)
    : m_jobs(std::move(jobs)), m_pWindow(pWindow)
{
    // Maps each job to its slot so that Forget need not search the list. It holds one slot per
    // pointer, so a job should be listed once.
    m_where.reserve(m_jobs.size());
    for (size_t i = 0; i < m_jobs.size(); ++i)
        m_where.emplace(m_jobs[i], i);
    m_pTurn = new QTimer(this);
    m_pTurn->setSingleShot(true);
    // A zero interval lets waiting events be handled between turns, and single shot means that a
    // turn arms the next one itself.
    m_pTurn->setInterval(0);
    connect(m_pTurn, &QTimer::timeout, this, &CJobDeletion::Turn);
    m_pShow = new QTimer(this);
    m_pShow->setSingleShot(true);
    m_pShow->setInterval(kShowAfterMs);
    connect(m_pShow, &QTimer::timeout, this, &CJobDeletion::ShowProgress);
}

CJobDeletion::~CJobDeletion()
{
    // The dialog's parent is the window, not this object, so it would outlive a deletion destroyed
    // halfway. After Finish the pointer is null and this does nothing.
    delete m_pDialog;
}

void CJobDeletion::Start()
{
    m_bRunning = true;
    // Started before the first turn so that Finish can stop it: a list done within that turn never
    // shows a window. Finished may then be emitted before Start returns, so connect to it first.
    m_pShow->start();
    // The first turn at once: a few jobs are gone before anything else is
    // handled, as the key promised.
    Turn();
}

void CJobDeletion::Cancel()
{
    // Makes a second call harmless, as both the button and the closing of the window lead here.
    if (!m_bRunning)
        return;
    m_bCancelled = true;
    Finish();
}

void CJobDeletion::Forget(CJob* pJob)
{
    const auto it = m_where.find(pJob);
    if (it == m_where.end())
        return;
    // The slot is emptied, not removed, because m_nNext and the indexes in m_where count on the
    // positions. A job already taken by Turn is no longer in the map and is ignored.
    m_jobs[it->second] = nullptr;
    m_where.erase(it);
}

void CJobDeletion::ForgetAll()
{
    // Counts before clearing, from m_nNext on: with 10 jobs, 4 taken and one of the rest forgotten
    // earlier, 5 are left. The following turn runs over the empty slots and finishes.
    for (size_t i = m_nNext; i < m_jobs.size(); ++i)
        if (m_jobs[i] != nullptr)
            ++m_nLeft;
    for (CJob*& p : m_jobs)
        p = nullptr;
    m_where.clear();
}

void CJobDeletion::Turn()
{
    if (!m_bRunning)
        return;
    // The time is checked between cancels, so a single slow one can run past it.
    const auto end = std::chrono::steady_clock::now() + kTurn;
    while (m_nNext < m_jobs.size() && std::chrono::steady_clock::now() < end) {
        CJob* p = m_jobs[m_nNext++];
        // A job that left the list meanwhile needs nothing more.
        if (p == nullptr)
            continue;
        m_where.erase(p);
        // Cleared so that a failure cannot be reported with the message of an earlier job.
        presslet::spooler::SetLastServerMessage(std::string());
        if (p->Cancel())
            continue;
        // Read at once, before another call can change it.
        const DWORD e = GetLastError();
        Failure f;
        f.sDocument = Text(p->m_pi2.pDocument);
        // The name the list opened it by, which names the server too.
        f.sPrinter = p->m_printer.GetPrinterName();
        f.dwJobId = p->m_dwJobId;
        f.sReason = ReasonText(e, presslet::spooler::LastServerMessage());
        m_failures.push_back(std::move(f));
    }
    UpdateProgress();
    // An empty list ends here in its first turn.
    if (m_nNext >= m_jobs.size())
        Finish();
    else
        m_pTurn->start();
}

void CJobDeletion::ShowProgress()
{
    if (!m_bRunning || m_pDialog != nullptr)
        return;
    // Modal to the window, so that nothing else starts meanwhile, but shown
    // and not run: the program's own event loop keeps going.
    m_pDialog = new QDialog(m_pWindow != nullptr ? m_pWindow->window() : nullptr);
    m_pDialog->setObjectName(QStringLiteral("JobDeletionProgress"));
    m_pDialog->setWindowTitle(tr("Delete Documents"));
    m_pDialog->setWindowModality(Qt::WindowModal);
    auto* pLayout = new QVBoxLayout(m_pDialog);
    m_pLabel = new QLabel(m_pDialog);
    m_pBar = new QProgressBar(m_pDialog);
    m_pBar->setRange(0, static_cast<int>(m_jobs.size()));
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Cancel, m_pDialog);
    pLayout->addWidget(m_pLabel);
    pLayout->addWidget(m_pBar);
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CJobDeletion::Cancel);
    // Closing the window is its Cancel.
    connect(m_pDialog, &QDialog::rejected, this, &CJobDeletion::Cancel);
    m_pDialog->setMinimumWidth(360);
    UpdateProgress();
    m_pDialog->show();
}

void CJobDeletion::UpdateProgress()
{
    if (m_pDialog == nullptr)
        return;
    // Counts the jobs taken so far, including those skipped because they had left the list.
    m_pBar->setValue(static_cast<int>(m_nNext));
    m_pLabel->setText(tr("Deleting document %1 of %2...").arg(m_nNext).arg(m_jobs.size()));
}

void CJobDeletion::Finish()
{
    m_bRunning = false;
    m_pTurn->stop();
    m_pShow->stop();
    if (m_pDialog != nullptr) {
        m_pDialog->hide();
        // Finish may be running inside a signal of this dialog or its button, so it must not be
        // deleted on the spot.
        m_pDialog->deleteLater();
        m_pDialog = nullptr;
    }
    // Comes last, when the state is settled and a receiver can read Report.
    emit Finished();
}

// Empty when nothing failed and the list did not change. Jobs left over by Cancel are not
// mentioned, since m_nLeft is counted in ForgetAll alone.
std::string CJobDeletion::Report() const
{
    QString left;
    if (m_nLeft > 0)
        left = m_nLeft == 1 ? tr("One document was not deleted: the list changed first.")
                            : tr("%1 documents were not deleted: the list changed first.")
                                  .arg(static_cast<qulonglong>(m_nLeft));
    if (m_failures.empty())
        return left.toLocal8Bit().toStdString();
    // A long list is cut: the count tells how many there were.
    constexpr size_t kShown = 20;
    QString text = m_failures.size() == 1 ? tr("One document could not be deleted:")
                                          : tr("%1 documents could not be deleted:")
                                                .arg(static_cast<qulonglong>(m_failures.size()));
    // With 25 failures, 20 are listed and the line after them says "and 5 more."
    for (size_t i = 0; i < m_failures.size() && i < kShown; ++i) {
        const Failure& f = m_failures[i];
        text += QLatin1Char('\n') + tr("%1 (job %2 on %3): %4")
                                        .arg(QString::fromLocal8Bit(f.sDocument.c_str()))
                                        .arg(f.dwJobId)
                                        .arg(QString::fromLocal8Bit(f.sPrinter.c_str()))
                                        .arg(QString::fromLocal8Bit(f.sReason.c_str()));
    }
    if (m_failures.size() > kShown)
        text += QLatin1Char('\n') +
                tr("and %1 more.").arg(static_cast<qulonglong>(m_failures.size() - kShown));
    if (!left.isEmpty())
        text += QLatin1Char('\n') + left;
    return text.toLocal8Bit().toStdString();
}
