// SPDX-License-Identifier: Apache-2.0
#include "platform/printui/PrintUiCommon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <cstdlib>
#include <vector>

#include "platform/framework/LocalText.h"
#include "platform/framework/OwnerWindow.h"
#include "platform/framework/WaitedWork.h"
#include "platform/win32/Credentials.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/WinSpool.h"

namespace presslet::printui {

spooler::CSpoolerAdmin* ActiveAdmin()
{
    spooler::CSpoolerBackend* backend = spooler::ActiveBackend();
    return backend != nullptr ? backend->Admin() : nullptr;
}

DWORD RunWaiting(QWidget* owner, std::function<DWORD()> fn)
{
    auto answer = std::make_shared<DWORD>(ERROR_SUCCESS);
    framework::WaitOptions options;
    options.pOwner = owner;
    options.sTitle = QCoreApplication::translate("presslet::printui", "Print Server");
    options.sText =
        QCoreApplication::translate("presslet::printui", "Waiting for the print server...");
    // The wait window is modal, so nothing but its own painting and the
    // posted updates of the console run while the server is asked.
    if (framework::RunWaited([answer, fn = std::move(fn)] { *answer = fn(); }, options) ==
        framework::WaitOutcome::Cancelled)
        return ERROR_CANCELLED;
    return *answer;
}

std::string FailureText(DWORD dwError, const std::string& sServerMessage)
{
    if (!sServerMessage.empty())
        return sServerMessage;
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, dwError, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string out = n != 0 && text != nullptr ? std::string(text, n) : std::string();
    if (text != nullptr)
        LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    out = TranslateErrorText(out);
    if (out.empty())
        out = ToLocal(QCoreApplication::translate("ReasonText", "Error %1").arg(dwError));
    return out;
}

// When set, this replaces the message box in ShowRefusal.
std::function<void(QWidget*, const std::string&)> g_fnShowRefusal;

void ShowRefusal(QWidget* owner, const std::string& text)
{
    if (g_fnShowRefusal) {
        g_fnShowRefusal(owner, text);
        return;
    }
    QWidget* shown = framework::VisibleOwnerWindow(owner);
    QMessageBox::warning(shown != nullptr ? shown : owner,
                         QCoreApplication::translate("presslet::printui", "Print Server"),
                         QString::fromLocal8Bit(text.c_str()));
}

DWORD RunAdminRequest(QWidget* owner, const std::string& target,
                      std::function<DWORD(spooler::CSpoolerAdmin&, std::string&)> request,
                      std::string* pText)
{
    spooler::CSpoolerAdmin* admin = ActiveAdmin();
    auto message = std::make_shared<std::string>();
    // The pages speak to the server of their printer or server; when it
    // refuses who we are, the connection store's credentials for that
    // server (asked once) let the request through.
    DWORD e = RunWaiting(owner, [admin, message, target, request = std::move(request)]() -> DWORD {
        if (admin == nullptr)
            return ERROR_NOT_SUPPORTED;
        return spooler::RunWithCredentials(target, [&] {
            message->clear();
            return request(*admin, *message);
        });
    });
    if (e != ERROR_SUCCESS && e != ERROR_CANCELLED) {
        const std::string text = FailureText(e, *message);
        if (pText != nullptr)
            *pText = text;
        ShowRefusal(owner, text);
    }
    return e;
}

// Cuts from the first colon after the scheme up to the last @ before the path: user:word@host:631
// becomes user@host:631. With no @, as in host:631, or with the first colon after it, the address
// is returned whole, so a port is not taken for a password.
std::string WithoutPassword(const std::string& uri)
{
    const auto scheme = uri.find("://");
    if (scheme == std::string::npos)
        return uri;
    const auto start = scheme + 3;
    const auto end = uri.find_first_of("/?#", start);
    const auto at = uri.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start)
        return uri;
    const auto colon = uri.find(':', start);
    if (colon == std::string::npos || colon > at)
        return uri;
    return uri.substr(0, colon) + uri.substr(at);
}

std::string ServerOfName(const std::string& name)
{
    if (name.compare(0, 2, "\\\\") != 0)
        return std::string();
    const std::string server = name.substr(0, name.find('\\', 2));
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD cch = sizeof computer;
    if (GetComputerNameA(computer, &cch) &&
        QString::fromLocal8Bit(server.c_str() + 2)
                .compare(QString::fromLocal8Bit(computer), Qt::CaseInsensitive) == 0)
        return std::string();
    return server;
}

namespace {

spooler::OptString Opt(const char* s)
{
    return s != nullptr ? spooler::OptString(s) : std::nullopt;
}

} // namespace

// The first GetPrinterA call has no buffer and only asks for the size; the second fills the
// buffer. On failure out keeps its old content and the error code is returned.
DWORD ReadPrinter(const std::string& name, spooler::PrinterData& out)
{
    std::string copy = name;
    HANDLE h = nullptr;
    if (!OpenPrinterA(copy.data(), &h, nullptr))
        return GetLastError();
    DWORD needed = 0;
    std::vector<BYTE> buf;
    DWORD e = ERROR_SUCCESS;
    GetPrinterA(h, 2, nullptr, 0, &needed);
    buf.resize(needed != 0 ? needed : 1);
    if (!GetPrinterA(h, 2, buf.data(), static_cast<DWORD>(buf.size()), &needed)) {
        // Read before ClosePrinter, which may change the last error.
        e = GetLastError();
    } else {
        const auto* pi = reinterpret_cast<const PRINTER_INFO_2*>(buf.data());
        out = spooler::PrinterData();
        out.ServerName = Opt(pi->pServerName);
        out.PrinterName = Opt(pi->pPrinterName);
        out.ShareName = Opt(pi->pShareName);
        out.PortName = Opt(pi->pPortName);
        out.DriverName = Opt(pi->pDriverName);
        out.Comment = Opt(pi->pComment);
        out.Location = Opt(pi->pLocation);
        out.Attributes = pi->Attributes;
        out.Status = pi->Status;
        out.cJobs = pi->cJobs;
    }
    ClosePrinter(h);
    return e;
}

// A refused open still shows that the name is taken, so ERROR_ACCESS_DENIED counts as existing.
bool PrinterExists(const std::string& name)
{
    std::string copy = name;
    HANDLE h = nullptr;
    if (!OpenPrinterA(copy.data(), &h, nullptr))
        return GetLastError() == ERROR_ACCESS_DENIED;
    ClosePrinter(h);
    return true;
}

std::string Narrow(const wchar_t* text)
{
    if (text == nullptr)
        return std::string();
    return QString::fromWCharArray(text).toLocal8Bit().toStdString();
}

// Does nothing unless PRESSLET_SCREENSHOT names a directory, which is created with its parents if
// needed.
void SaveScreenshot(QWidget* widget, const std::string& name)
{
    const char* dir = std::getenv("PRESSLET_SCREENSHOT");
    if (dir == nullptr || *dir == '\0' || widget == nullptr)
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    widget->grab().save(QString::fromLocal8Bit(dir) + "/" + QString::fromStdString(name) + ".png");
}

} // namespace presslet::printui
