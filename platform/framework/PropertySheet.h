// SPDX-License-Identifier: Apache-2.0
// A tabbed dialog of property pages with OK and Cancel (and Apply unless
// the sheet is made with PSH_NOAPPLYNOW). On OK every page takes its values
// from its controls first; a page that refuses keeps the sheet open on it.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "platform/win32/Win32Types.h"

class QDialogButtonBox;
class QTabWidget;

constexpr DWORD PSH_NOAPPLYNOW = 0x80;

class CPropertyPage : public QWidget
{
    Q_OBJECT
public:
    CPropertyPage(UINT nTemplateId, const QString& sCaption, QWidget* pParent = nullptr)
        : QWidget(pParent), m_nTemplateId(nTemplateId), m_sCaption(sCaption)
    {
    }

    UINT GetTemplateId() const { return m_nTemplateId; }
    const QString& GetCaption() const { return m_sCaption; }

    // bSave false: members to controls; true: controls to members, FALSE
    // when a value is refused (the page has told the user why).
    virtual BOOL UpdateData(BOOL bSave) = 0;

private:
    UINT m_nTemplateId;
    QString m_sCaption;
};

class CPropertySheet : public QDialog
{
    Q_OBJECT
public:
    explicit CPropertySheet(const QString& sCaption, QWidget* pParent = nullptr, DWORD dwFlags = 0);

    // The sheet shows the page; the caller keeps it alive while the sheet
    // runs.
    void AddPage(CPropertyPage* pPage);
    // Modal; IDOK or IDCANCEL.
    int DoModal();

    bool HasApplyButton() const;
    QDialogButtonBox* GetButtons() const { return m_pButtons; }
    QTabWidget* GetTabs() const { return m_pTabs; }
    // Every page's members to its controls again.
    void UpdatePages();

    void accept() override;

protected:
    // OK and Apply, once every page has taken its values: false keeps the
    // sheet open (the sheet has told the user why).
    virtual bool OnApply() { return true; }

private:
    QTabWidget* m_pTabs = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;
    std::vector<CPropertyPage*> m_pages;
};
