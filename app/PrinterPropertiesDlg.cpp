// SPDX-License-Identifier: Apache-2.0
#include "app/PrinterPropertiesDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Printer.h"
#include "platform/framework/FrameWnd.h"
#include "platform/win32/Kernel.h"

namespace {

std::string Text(const char* s)
{
    return s != nullptr ? std::string(s) : std::string();
}

} // namespace

std::vector<std::pair<std::string, std::string>> CPrinterPropertiesDlg::BuildRows(CPrinter& printer)
{
    std::vector<std::pair<std::string, std::string>> rows;
    // A refresh replaces the strings; copy them under the printer's lock.
    CCritSecLock lock(printer.m_cs);
    const PRINTER_INFO_2& pi = printer.GetPrinterInfo();
    rows.emplace_back("Server Name", Text(pi.pServerName));
    rows.emplace_back("Printer Name", Text(pi.pPrinterName));
    rows.emplace_back("Share Name", Text(pi.pShareName));
    rows.emplace_back("Port Name", Text(pi.pPortName));
    rows.emplace_back("Driver Name", Text(pi.pDriverName));
    rows.emplace_back("Comment", Text(pi.pComment));
    rows.emplace_back("Location", Text(pi.pLocation));
    rows.emplace_back("Separator File", Text(pi.pSepFile));
    rows.emplace_back("Print Processor", Text(pi.pPrintProcessor));
    rows.emplace_back("Data Type", Text(pi.pDatatype));
    rows.emplace_back("Parameters", Text(pi.pParameters));
    rows.emplace_back("Priority", std::to_string(pi.Priority));
    rows.emplace_back("Default Priority", std::to_string(pi.DefaultPriority));
    rows.emplace_back("Start Time", std::to_string(pi.StartTime));
    rows.emplace_back("Until Time", std::to_string(pi.UntilTime));
    rows.emplace_back("Status", std::string(printer.GetStatusText()));
    rows.emplace_back("Documents Waiting", std::to_string(pi.cJobs));
    rows.emplace_back("Average Pages Per Minute", std::to_string(pi.AveragePPM));
    return rows;
}

CPrinterPropertiesDlg::CPrinterPropertiesDlg(CPrinter& printer, QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QString::fromLocal8Bit(("Properties for " + printer.GetPrinterName()).c_str()));
    setSizeGripEnabled(true);
    auto* pLayout = new QVBoxLayout(this);
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("list1008"));
    m_pList->setRootIsDecorated(false);
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Setting")});
    m_pList->header()->resizeSection(0, 150);
    m_pList->header()->resizeSection(1, 225);
    for (const auto& row : BuildRows(printer)) {
        auto* pItem = new QTreeWidgetItem(m_pList);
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
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    CFrameWnd* pFrame = AfxGetMainWnd();
    CPrinterPropertiesDlg dlg(printer, pFrame != nullptr ? pFrame->GetWindow() : nullptr);
    dlg.exec();
}
