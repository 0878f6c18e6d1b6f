// SPDX-License-Identifier: Apache-2.0
#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/PrinterPropertiesDlg.h"
#include "core/Printer.h"

namespace {

// Fills a printer's cached information by hand, builds the properties dialog from it and reads
// back the title, the column headings and the rows, without asking a spooler. Qt needs an
// application object before any widget exists, so the test calls this function first; later calls
// return the same object.
QApplication& App()
{
    static int argc = 1;
    static char arg0[] = "printerprops_test";
    static char* argv[] = {arg0, nullptr};
    // Must come before the application is constructed, because Qt picks its platform plugin there.
    // The offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace

TEST(PrinterPropertiesDlg, ListsTheEighteenRowsOfTheCachedInformation)
{
    App();
    CPrinter printer("\\\\SRV1\\Accounts", FALSE);
    // Zeroed, so the strings not set below stay null and the numbers 0. The rows expect these as
    // an empty Share Name and Data Type and a Default Priority of 0.
    PRINTER_INFO_2 pi{};
    // Writable arrays, because the structure's string members are not pointers to const.
    char server[] = "\\\\SRV1", name[] = "Accounts", port[] = "IP_10.0.0.7", driver[] = "Demo";
    pi.pServerName = server;
    pi.pPrinterName = name;
    pi.pPortName = port;
    pi.pDriverName = driver;
    pi.Priority = 7;
    pi.StartTime = 60;
    pi.UntilTime = 1380;
    pi.cJobs = 12;
    pi.AveragePPM = 30;
    printer.InitFrom(pi);
    printer.m_hrStatus = S_OK;
    // Set on the printer itself after InitFrom; the Status row must show it as the word Paused,
    // not as a number.
    printer.m_pi2.Status = PRINTER_STATUS_PAUSED;

    CPrinterPropertiesDlg dlg(printer);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Properties for \\\\SRV1\\Accounts"));
    QTreeWidget* list = dlg.m_pList;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 18);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Property"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Setting"));
    EXPECT_EQ(list->header()->sectionSize(0), 150);

    struct Row {
        // Index of the row in the list. Rows 5 to 8 and 10 are not compared here.
        int n;
        const char* property;
        const char* setting;
    } rows[] = {
        {0, "Server Name", "\\\\SRV1"},
        {1, "Printer Name", "Accounts"},
        {2, "Share Name", ""},
        {3, "Port Name", "IP_10.0.0.7"},
        {4, "Driver Name", "Demo"},
        {9, "Data Type", ""},
        {11, "Priority", "7"},
        {12, "Default Priority", "0"},
        {13, "Start Time", "60"},
        {14, "Until Time", "1380"},
        {15, "Status", "Paused"},
        {16, "Documents Waiting", "12"},
        {17, "Average Pages Per Minute", "30"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(list->topLevelItem(r.n)->text(0).toStdString(), r.property) << r.n;
        EXPECT_EQ(list->topLevelItem(r.n)->text(1).toStdString(), r.setting) << r.n;
    }

    // For looking at the dialog: PRESSLET_SCREENSHOT=file.png
    if (const QByteArray shot = qgetenv("PRESSLET_SCREENSHOT"); !shot.isEmpty()) {
        // Reached only when the variable is set, after the rows have been checked; otherwise the
        // dialog is never shown.
        dlg.show();
        EXPECT_TRUE(dlg.grab().save(QString::fromLocal8Bit(shot)));
    }
}
