// SPDX-License-Identifier: Apache-2.0
// The library's entry points, looked up by name by the console. Each
// shows its dialog modally over the caller's window; without a widget
// application there is nothing to show them in, and they do nothing.
#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <cwchar>

#include "platform/framework/LocalText.h"
#include "platform/printui/AddPrinterWizard.h"
#include "platform/printui/ClassDlg.h"
#include "platform/printui/DocumentDefaultsDlg.h"
#include "platform/printui/ExportPrintersDlg.h"
#include "platform/printui/ImportPrintersDlg.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/printui/PrinterPropSheet.h"
#include "platform/printui/ServerPropSheet.h"
#include "platform/win32/Win32Types.h"

// C linkage keeps the names unmangled and default visibility exports them, which a lookup by name
// needs.
#define PRINTUI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace presslet::printui;

// The cast gives null both when there is no application object and when it is not a QApplication,
// which widgets need.
bool CanShow()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// A window handle is taken to be the QWidget pointer itself; null gives a dialog without an owner.
QWidget* Owner(HWND hwnd)
{
    return static_cast<QWidget*>(hwnd);
}

} // namespace

PRINTUI_EXPORT BOOL bPrinterSetup(HWND hwnd, UINT /*uAction*/, UINT cchPrinterName,
                                  wchar_t* pszBuffer, UINT* pcchPrinterName,
                                  const wchar_t* pszServerName)
{
    // A server named by the caller is the one the wizard starts on.
    if (!CanShow())
        return FALSE;
    const std::string server = pszServerName != nullptr ? Narrow(pszServerName) : std::string();
    std::string suggested = LocalTr("presslet::printui", "New Printer");
    if (pszBuffer != nullptr && cchPrinterName > 0) {
        const std::wstring given(pszBuffer, wcsnlen(pszBuffer, cchPrinterName));
        if (!given.empty())
            suggested = Narrow(given.c_str());
    }
    CAddPrinterWizard wizard(Owner(hwnd), suggested, server);
    if (!wizard.Load() || wizard.exec() != QDialog::Accepted)
        return FALSE;
    const std::wstring made = QString::fromLocal8Bit(wizard.NewName().c_str()).toStdWString();
    if (pszBuffer != nullptr && cchPrinterName > 0) {
        const std::size_t n = std::min<std::size_t>(made.size(), cchPrinterName - 1);
        wmemcpy(pszBuffer, made.data(), n);
        pszBuffer[n] = L'\0';
        if (pcchPrinterName != nullptr)
            *pcchPrinterName = static_cast<UINT>(n);
    }
    return TRUE;
}

PRINTUI_EXPORT void vPrinterPropPages(HWND hwnd, const wchar_t* pszName, int /*nCmdShow*/,
                                      LPARAM /*lParam*/)
{
    if (!CanShow() || pszName == nullptr)
        return;
    CPrinterPropSheet sheet(Owner(hwnd), Narrow(pszName));
    if (sheet.Load())
        sheet.exec();
}

PRINTUI_EXPORT void vDocumentDefaults(HWND hwnd, const wchar_t* pszName, int /*nCmdShow*/,
                                      LPARAM /*lParam*/)
{
    if (!CanShow() || pszName == nullptr)
        return;
    CDocumentDefaultsDlg dlg(Owner(hwnd), Narrow(pszName));
    if (dlg.Load())
        dlg.exec();
}

// A null server name is allowed here, as Narrow turns it into empty text.
PRINTUI_EXPORT void vServerPropPages(HWND hwnd, const wchar_t* pszServer, int /*nCmdShow*/,
                                     LPARAM /*lParam*/)
{
    if (!CanShow())
        return;
    CServerPropSheet sheet(Owner(hwnd), Narrow(pszServer));
    if (sheet.Load())
        sheet.exec();
}

// New Class on a server ("\\server", or empty for this computer's).
PRINTUI_EXPORT void vNewClass(HWND hwnd, const wchar_t* pszServer, int /*nCmdShow*/,
                              LPARAM /*lParam*/)
{
    if (!CanShow())
        return;
    CNewClassDlg dlg(Owner(hwnd), Narrow(pszServer));
    if (dlg.Load())
        dlg.exec();
}

// Export Printers of a server ("\\server", or empty for this computer's).
PRINTUI_EXPORT void vExportPrinters(HWND hwnd, const wchar_t* pszServer, int /*nCmdShow*/,
                                    LPARAM /*lParam*/)
{
    if (!CanShow())
        return;
    CExportPrintersDlg dlg(Owner(hwnd), Narrow(pszServer));
    if (dlg.Load())
        dlg.exec();
}

// Import Printers into a server: the file is asked for first.
PRINTUI_EXPORT void vImportPrinters(HWND hwnd, const wchar_t* pszServer, int /*nCmdShow*/,
                                    LPARAM /*lParam*/)
{
    if (!CanShow())
        return;
    const std::string path = ChoosePrinterFile(Owner(hwnd), false, std::string());
    if (path.empty())
        return;
    CImportPrintersDlg dlg(Owner(hwnd), Narrow(pszServer));
    if (dlg.Load(path))
        dlg.exec();
}
