// SPDX-License-Identifier: Apache-2.0
// The library as the console meets it: found by its platform name, its four
// entry points looked up by name and called with the console's arguments,
// each dialog owned by the given window and working on the console's own
// spooler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWizard>
#include <cstdlib>
#include <functional>

#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SpoolerBackend.h"
#include "platform/win32/WinSpool.h"
#include "tests/support/DemoSession.h"
#include "tests/support/WidgetApp.h"

using namespace presslet::spooler;
using presslet::spooler::demo::CDemoBackend;
using presslet::spooler::demo::CDemoNetwork;
using presslet::spooler::demo::CScenario;

namespace {

using PFN_bPrinterSetup = BOOL (*)(HWND, UINT, UINT, wchar_t*, UINT*, const wchar_t*);
using PFN_vPropPages = void (*)(HWND, const wchar_t*, int, LPARAM);

QApplication& App()
{
    return viewtest::WidgetApp("printui_load_test");
}

// Calls fn once the entry point's modal dialog is up, then lets it go.
struct ModalWatch {
    QString title;
    QWidget* parent = nullptr;
    void Arm(std::function<void(QWidget*)> fn)
    {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [this, timer, fn] {
            QWidget* w = QApplication::activeModalWidget();
            if (w == nullptr)
                return;
            title = w->windowTitle();
            parent = w->parentWidget();
            timer->stop();
            timer->deleteLater();
            fn(w);
        });
        timer->start(20);
    }
};

class PrintUiLoad : public ::testing::Test, protected viewtest::CDemoSession
{
protected:
    void SetUp() override
    {
        App();
        CScenario sc;
        CScenario::Server local;
        local.bLocal = true;
        CScenario::Printer p;
        p.data.PrinterName = "Office";
        p.data.PortName = "LPT1:";
        p.data.DriverName = "Generic / Text Only";
        p.data.Priority = 1;
        local.printers = {p};
        sc.m_servers = {local};
        ASSERT_NO_FATAL_FAILURE(StartDemo(sc, "presslet-printui"));
        owner = std::make_unique<QWidget>();
        hLib = LoadLibraryA("printui.dll");
        ASSERT_NE(hLib, nullptr) << "libprintui.so beside the test, error " << GetLastError();
    }
    void TearDown() override
    {
        if (hLib != nullptr)
            FreeLibrary(hLib);
        owner.reset();
        StopDemo();
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
    }
    template <class T> T Entry(const char* name)
    {
        return reinterpret_cast<T>(GetProcAddress(hLib, name));
    }

    HMODULE hLib = nullptr;
    std::unique_ptr<QWidget> owner;
};

} // namespace

TEST_F(PrintUiLoad, EachEntryPointShowsItsDialogOverTheOwner)
{
    auto pfnProps = Entry<PFN_vPropPages>("vPrinterPropPages");
    auto pfnDefaults = Entry<PFN_vPropPages>("vDocumentDefaults");
    auto pfnServer = Entry<PFN_vPropPages>("vServerPropPages");
    auto pfnExport = Entry<PFN_vPropPages>("vExportPrinters");
    auto pfnImport = Entry<PFN_vPropPages>("vImportPrinters");
    ASSERT_TRUE(pfnProps && pfnDefaults && pfnServer && pfnExport && pfnImport);
    // The console names its own server by this computer's name.
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD cch = sizeof computer;
    ASSERT_TRUE(GetComputerNameA(computer, &cch));
    const std::wstring self = L"\\\\" + QString::fromLocal8Bit(computer).toStdWString();
    struct Case {
        PFN_vPropPages pfn;
        std::wstring name;
        std::string title;
    } cases[] = {
        {pfnProps, L"Office", "Office Properties"},
        {pfnDefaults, L"Office", "Office Document Defaults"},
        {pfnServer, self, "Print Server Properties - \\\\" + std::string(computer)},
        {pfnExport, self, "Export Printers - this computer"},
        // Import asks for the file first.
        {pfnImport, self, "Import Printers"},
    };
    for (const Case& c : cases) {
        ModalWatch watch;
        watch.Arm([](QWidget* w) { w->close(); });
        c.pfn(owner.get(), c.name.c_str(), 1, 0);
        EXPECT_EQ(watch.title.toStdString(), c.title);
        EXPECT_EQ(watch.parent, owner.get()) << c.title;
    }
}

TEST_F(PrintUiLoad, AddPrinterFillsTheCallersBufferOnlyWhenAPrinterWasMade)
{
    auto pfn = Entry<PFN_bPrinterSetup>("bPrinterSetup");
    ASSERT_NE(pfn, nullptr);
    wchar_t szName[260] = L"New Printer";
    UINT cch = 260;

    ModalWatch cancel;
    cancel.Arm([](QWidget* w) { w->close(); });
    EXPECT_FALSE(pfn(owner.get(), 1, 255, szName, &cch, nullptr));
    EXPECT_EQ(cancel.title.toStdString(), "Add Printer");
    EXPECT_EQ(std::wstring(szName), L"New Printer");

    ModalWatch add;
    add.Arm([](QWidget* w) {
        auto* wizard = qobject_cast<QWizard*>(w);
        ASSERT_NE(wizard, nullptr);
        wizard->next(); // the server step: this computer's
        wizard->currentPage()->findChild<QLineEdit*>()->setText("LPT1:");
        wizard->next();
        wizard->currentPage()->findChild<QListWidget*>()->setCurrentRow(0);
        wizard->next();
        wizard->currentPage()->findChild<QLineEdit*>()->setText("Made by the library");
        wizard->button(QWizard::FinishButton)->click();
    });
    ASSERT_TRUE(pfn(owner.get(), 1, 255, szName, &cch, nullptr));
    EXPECT_EQ(std::wstring(szName), L"Made by the library");
    EXPECT_EQ(cch, 19u);
    // Through the spooler's entry points, as the console would see it (which
    // also links them into this test for the library, as in the console).
    std::string name = "Made by the library";
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterA(name.data(), &h, nullptr)) << "on the console's own network";
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterA(h, 2, buf.data(), needed, &needed));
    EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_2*>(buf.data())->pPortName, "LPT1:");
    EXPECT_TRUE(ClosePrinter(h));
    char* text = nullptr;
    ASSERT_NE(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                             ERROR_PRINTER_ALREADY_EXISTS, 0, reinterpret_cast<LPSTR>(&text), 0,
                             nullptr),
              0u);
    LocalFree(text);
}
