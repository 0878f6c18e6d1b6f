// SPDX-License-Identifier: Apache-2.0
// "Duplicate Printer Installation": the name, share name and number of
// copies of a printer to install beside an existing one.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;

class CInstallDupPrinterDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int IDD = 196;
    static constexpr int IDC_ORIGINAL = 1006;
    static constexpr int IDC_NEW_NAME = 1116;
    static constexpr int IDC_SHARE_NAME = 1117;
    static constexpr int IDC_COPIES_LABEL = 1118;
    static constexpr int IDC_COPIES = 1119;
    static constexpr unsigned kMinCopies = 1;
    static constexpr unsigned kMaxCopies = 1000;

    explicit CInstallDupPrinterDlg(QWidget* parent = nullptr);
    ~CInstallDupPrinterDlg() override;

    // Set before the dialog runs; read after OK.
    std::string m_sOriginalName;
    std::string m_sNewName;
    std::string m_sShareName;
    unsigned m_nCopies = 1;

    // The message shown for copies out of range.
    static QString RangeMessage();

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_pOriginal = nullptr;
    QLineEdit* m_pNewName = nullptr;
    QLineEdit* m_pShareName = nullptr;
    QLabel* m_pCopiesLabel = nullptr;
    QLineEdit* m_pCopies = nullptr;
};
