// SPDX-License-Identifier: Apache-2.0
#include "platform/framework/Prompt.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <cstdio>

#include "platform/framework/FrameWnd.h"
#include "platform/framework/OwnerWindow.h"

namespace {

// Asks the user questions through message boxes and a save dialog, and shows wait and busy
// cursors. Calls go to the prompt set with AfxSetUserPrompt, or to the default one, which runs its
// Qt dialogs on the GUI thread while the calling thread waits. Without a QApplication the default
// prompt writes the text to stderr and answers by itself, and the cursor calls do nothing.
QApplication* WidgetApp()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

bool OnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Runs f on the GUI thread and waits for it.
template <class F> void RunOnGui(F f)
{
    // On the GUI thread f must be called directly, as a blocking queued call to one's own thread
    // would wait for ever. Because the caller waits, f may capture its locals by reference. A
    // caller on another thread must not hold a lock the GUI thread needs meanwhile.
    if (OnGuiThread())
        f();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), f, Qt::BlockingQueuedConnection);
}

// The window a message box is centred on: the one in front, else the main
// window when it shows.
QWidget* BoxOwner()
{
    if (QWidget* w = presslet::framework::VisibleOwnerWindow(nullptr))
        return w;
    if (CFrameWnd* frame = AfxGetMainWnd())
        if (QWidget* w = frame->GetWindow(); w != nullptr && w->isVisible())
            return w;
    return nullptr;
}

class CDefaultPrompt : public IUserPrompt
{
public:
    int MessageBox(const std::string& text, UINT nType) override
    {
        const UINT kind = nType & MB_TYPEMASK;
        if (WidgetApp() == nullptr) {
            std::fprintf(stderr, "presslet: %s\n", text.c_str());
            // With nobody to ask, a question gets the answer that agrees to nothing: No where
            // there is one, even if Cancel is offered too, else Cancel. A plain notice counts as
            // read.
            switch (kind) {
            case MB_YESNO:
            case MB_YESNOCANCEL:
                return IDNO;
            case MB_OKCANCEL:
                return IDCANCEL;
            default:
                return IDOK;
            }
        }
        int answer = IDCANCEL;
        RunOnGui([&] {
            // Centred on the window in front, as the program's dialogs are;
            // made on the heap, as that window may close while it shows.
            QPointer<QMessageBox> box = new QMessageBox(BoxOwner());
            box->setWindowTitle(QStringLiteral("Presslet"));
            box->setText(QString::fromLocal8Bit(text.c_str()));
            // The icon sits in the second hex digit of nType and the buttons in the first:
            // MB_YESNO with MB_ICONQUESTION is 0x24, which gives 0x20 here and 4 in kind.
            switch (nType & 0xF0) {
            case MB_ICONQUESTION:
                box->setIcon(QMessageBox::Question);
                break;
            case MB_ICONEXCLAMATION:
                box->setIcon(QMessageBox::Warning);
                break;
            case MB_ICONSTOP:
                box->setIcon(QMessageBox::Critical);
                break;
            case MB_ICONINFORMATION:
                box->setIcon(QMessageBox::Information);
                break;
            default:
                break;
            }
            switch (kind) {
            case MB_YESNO:
                box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
                break;
            case MB_YESNOCANCEL:
                box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                break;
            case MB_OKCANCEL:
                box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
                break;
            default:
                box->setStandardButtons(QMessageBox::Ok);
                break;
            }
            // exec runs an event loop, in which the owner window may close and delete the box. The
            // QPointer is then null and the delete below does nothing; result is already a copy.
            const int result = box->exec();
            delete box;
            switch (result) {
            case QMessageBox::Ok:
                answer = IDOK;
                break;
            case QMessageBox::Yes:
                answer = IDYES;
                break;
            case QMessageBox::No:
                answer = IDNO;
                break;
            // Cancel, and a box that ended without one of the buttons above, both count as
            // IDCANCEL.
            default:
                answer = IDCANCEL;
                break;
            }
        });
        return answer;
    }

    BOOL AskSaveAsPath(const std::string& defaultName, const std::string& filter,
                       const std::string& ext, std::string& path) override
    {
        if (WidgetApp() == nullptr)
            return FALSE;
        QString chosen;
        RunOnGui([&] {
            QString f = QString::fromLocal8Bit(filter.c_str());
            // The extension is appended as given, so it must bring its own dot: "Report" and
            // ".txt" suggest "Report.txt". A cancelled dialog returns an empty name, and path is
            // then left unchanged.
            chosen = QFileDialog::getSaveFileName(
                BoxOwner(), QCoreApplication::translate("CDocument", "Save As"),
                QString::fromLocal8Bit(defaultName.c_str()) + QString::fromLocal8Bit(ext.c_str()),
                f);
        });
        if (chosen.isEmpty())
            return FALSE;
        path = chosen.toLocal8Bit().toStdString();
        return TRUE;
    }
};

CDefaultPrompt g_defaultPrompt;
// Null stands for the default prompt. The pointer is not owned: whoever sets a prompt keeps it
// alive until it is replaced and no call is still using it.
std::atomic<IUserPrompt*> g_prompt{nullptr};

} // namespace

IUserPrompt* AfxSetUserPrompt(IUserPrompt* prompt)
{
    // Returns the prompt set before, null for the default, so a caller can put it back afterwards.
    return g_prompt.exchange(prompt);
}

IUserPrompt& AfxGetUserPrompt()
{
    IUserPrompt* p = g_prompt.load();
    return p != nullptr ? *p : g_defaultPrompt;
}

int AfxMessageBox(const std::string& text, UINT nType)
{
    return AfxGetUserPrompt().MessageBox(text, nType);
}

CWaitCursor::CWaitCursor()
{
    // Qt keeps override cursors on a stack, so m_bShown makes the destructor take off only what
    // was put on here. Off the GUI thread nothing is shown.
    if (WidgetApp() != nullptr && OnGuiThread()) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_bShown = true;
    }
}

CWaitCursor::~CWaitCursor()
{
    if (m_bShown)
        QApplication::restoreOverrideCursor();
}

void AfxBeginBusyCursor()
{
    if (WidgetApp() == nullptr)
        return;
    // Queued, so any thread may call this and it returns at once. Each call needs one
    // AfxEndBusyCursor to take its cursor off the stack again; from the same thread the two run in
    // the order they were made.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] { QApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); }, Qt::QueuedConnection);
}

void AfxEndBusyCursor()
{
    if (WidgetApp() == nullptr)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QApplication::restoreOverrideCursor(); },
        Qt::QueuedConnection);
}
