// SPDX-License-Identifier: Apache-2.0
#include "app/PrinterPropertiesDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Printer.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LocalText.h"
#include "platform/win32/Kernel.h"

namespace {

// Shows a printer's properties as a read-only list of two columns. BuildRows copies the values
// into strings under the printer's lock, and the constructor fills the tree from those copies, so
// an open dialog shows the printer as it was when the dialog was made. ShowModal first makes sure
// that widgets can exist at all, then runs the dialog over the main window. Strings that are null
// in the printer's information become empty ones on the way.
std::string Text(const char* s)
{
    return s != nullptr ? std::string(s) : std::string();
}

} // namespace

// A row is added for every property, even one without a value, so the number and order of the rows
// are the same for each printer.
std::vector<std::pair<std::string, std::string>> CPrinterPropertiesDlg::BuildRows(CPrinter& printer)
{
    std::vector<std::pair<std::string, std::string>> rows;
    // A refresh replaces the strings; copy them under the printer's lock.
    CCritSecLock lock(printer.m_cs);
    const PRINTER_INFO_2& pi = printer.GetPrinterInfo();
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Server Name"), Text(pi.pServerName));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Printer Name"), Text(pi.pPrinterName));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Share Name"), Text(pi.pShareName));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Port Name"), Text(pi.pPortName));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Driver Name"), Text(pi.pDriverName));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Comment"), Text(pi.pComment));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Location"), Text(pi.pLocation));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Separator File"), Text(pi.pSepFile));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Print Processor"),
                      Text(pi.pPrintProcessor));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Data Type"), Text(pi.pDatatype));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Parameters"), Text(pi.pParameters));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Priority"), std::to_string(pi.Priority));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Default Priority"),
                      std::to_string(pi.DefaultPriority));
    // The times are shown as the bare numbers of PRINTER_INFO_2, which are minutes after midnight
    // UTC: 480 appears as "480", not as 8:00.
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Start Time"), std::to_string(pi.StartTime));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Until Time"), std::to_string(pi.UntilTime));
    // Unlike its neighbours this value comes from a method of the printer, which runs while the
    // lock is held.
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Status"),
                      printer.GetStatusText(&TranslateStatusText));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Documents Waiting"),
                      std::to_string(pi.cJobs));
    rows.emplace_back(LocalTr("CPrinterPropertiesDlg", "Average Pages Per Minute"),
                      std::to_string(pi.AveragePPM));
    return rows;
}

CPrinterPropertiesDlg::CPrinterPropertiesDlg(CPrinter& printer, QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QCoreApplication::translate("CPrinterPropertiesDlg", "Properties for %1")
                       .arg(FromLocal(printer.GetPrinterName())));
    setSizeGripEnabled(true);
    // Giving the dialog as parent installs the layout; the list and the buttons are likewise
    // children of the dialog and are deleted with it.
    auto* pLayout = new QVBoxLayout(this);
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("list1008"));
    m_pList->setRootIsDecorated(false);
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({QCoreApplication::translate("CPrinterPropertiesDlg", "Property"),
                              QCoreApplication::translate("CPrinterPropertiesDlg", "Setting")});
    m_pList->header()->resizeSection(0, 150);
    m_pList->header()->resizeSection(1, 225);
    // The lock is taken and released inside BuildRows, so it is not held while the widgets are
    // filled.
    for (const auto& row : BuildRows(printer)) {
        // Constructed with the tree as parent, the item is appended to it and owned by it, which
        // keeps the order of the rows.
        auto* pItem = new QTreeWidgetItem(m_pList);
        // The rows hold text in the local 8-bit encoding; decoding them as UTF-8 would garble
        // accented letters under another locale.
        pItem->setText(0, QString::fromLocal8Bit(row.first.c_str()));
        pItem->setText(1, QString::fromLocal8Bit(row.second.c_str()));
    }
    pLayout->addWidget(m_pList);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    pLayout->addWidget(pButtons);
    resize(420, 460);
}

void CPrinterPropertiesDlg::ShowModal(CPrinter& printer)
{
    // The cast gives null both without an application object and with a plain QCoreApplication;
    // creating a widget in either case would abort the program.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    CFrameWnd* pFrame = AfxGetMainWnd();
    // The dialog lives on the stack and exec returns once it is closed. Without a main window it
    // simply has no parent.
    CPrinterPropertiesDlg dlg(printer, pFrame != nullptr ? pFrame->GetWindow() : nullptr);
    dlg.exec();
}
