// SPDX-License-Identifier: Apache-2.0
// The program's own list of a printer's properties, shown where the
// platform's property pages are not available. Nothing can be changed in it.
#pragma once

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

class CPrinter;
class QTreeWidget;

class CPrinterPropertiesDlg : public QDialog
{
public:
    // The 18 rows ("Property", "Setting") from the printer's cached
    // information, in display order.
    static std::vector<std::pair<std::string, std::string>> BuildRows(CPrinter& printer);

    explicit CPrinterPropertiesDlg(CPrinter& printer, QWidget* pParent = nullptr);

    // Shows the dialog modally when a widget application runs; without one,
    // does nothing.
    static void ShowModal(CPrinter& printer);

    QTreeWidget* m_pList = nullptr;
};
