// SPDX-License-Identifier: Apache-2.0
// "Browse For Printer": the network tree with check boxes and a name box.
// Returns every checked printer, or else the one selected or typed.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class CNetResource;
class CNetTreeCtrl;
class QLineEdit;

class CBrowseForPrinterDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int IDD = 148;
    static constexpr int IDC_TREE = 1002;
    static constexpr int IDC_EDIT = 1107;

    explicit CBrowseForPrinterDlg(QWidget* parent = nullptr, bool bCheckBoxes = true);
    ~CBrowseForPrinterDlg() override;

    CNetTreeCtrl* Tree() const { return m_pTree; }
    QLineEdit* Edit() const { return m_pEdit; }

    // After OK: one or more printer names.
    std::vector<std::string> m_list;
    // The single choice: the text after the last backslash, and the name.
    std::string m_sShortName;
    std::string m_sFullName;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnSelectionChanged(CNetResource* node);
    void TakeSelection(const CNetResource* node);

    CNetTreeCtrl* m_pTree = nullptr;
    QLineEdit* m_pEdit = nullptr;
    bool m_bCheckBoxes = true;
    bool m_bFilled = false;
};
