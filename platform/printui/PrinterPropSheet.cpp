// SPDX-License-Identifier: Apache-2.0
#include "platform/printui/PrinterPropSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <mutex>

#include "platform/framework/LocalText.h"
#include "platform/framework/WaitedWork.h"
#include "platform/printui/ClassDlg.h"
#include "platform/printui/DeviceList.h"
#include "platform/printui/DriverChooser.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/win32/Credentials.h"
#include "platform/win32/WinSpool.h"

namespace presslet::printui {

using spooler::AccessMode;

namespace {

// A page of the sheet: its controls are the sheet's, filled from what the
// sheet read; the sheet sends the changes of all pages at once.
class CPrinterPage : public CPropertyPage
{
public:
    CPrinterPage(const QString& sCaption, std::function<void()> fill)
        : CPropertyPage(0, sCaption), m_fill(std::move(fill))
    {
    }
    BOOL UpdateData(BOOL bSave) override
    {
        if (!bSave)
            m_fill();
        return TRUE;
    }

private:
    std::function<void()> m_fill;
};

// A combo of values; the current value is kept even when the server does
// not list it, so that reading and writing back changes nothing.
void FillCombo(QComboBox* box, std::vector<std::string> values, const std::string& current)
{
    box->clear();
    if (!current.empty() && std::find(values.begin(), values.end(), current) == values.end())
        values.insert(values.begin(), current);
    for (const std::string& v : values)
        box->addItem(FromLocal(v), FromLocal(v));
    box->setCurrentIndex(std::max(0, box->findData(FromLocal(current))));
}

std::string ComboValue(const QComboBox* box)
{
    return ToLocal(box->currentData().toString());
}

} // namespace

std::string StateText(DWORD dwStatus)
{
    if (dwStatus & PRINTER_STATUS_PAUSED)
        return QT_TRANSLATE_NOOP("StatusText", "Paused");
    if (dwStatus & (PRINTER_STATUS_ERROR | PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_PAPER_OUT |
                    PRINTER_STATUS_PAPER_PROBLEM | PRINTER_STATUS_NO_TONER |
                    PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_USER_INTERVENTION))
        return QT_TRANSLATE_NOOP("StatusText", "Error");
    if (dwStatus & (PRINTER_STATUS_OFFLINE | PRINTER_STATUS_NOT_AVAILABLE))
        return QT_TRANSLATE_NOOP("StatusText", "Offline");
    if (dwStatus & PRINTER_STATUS_PRINTING)
        return QT_TRANSLATE_NOOP("StatusText", "Printing");
    return QT_TRANSLATE_NOOP("StatusText", "Ready");
}

CPrinterPropSheet::CPrinterPropSheet(QWidget* owner, const std::string& printer)
    : CPropertySheet(tr("%1 Properties").arg(FromLocal(printer)), owner), m_sPrinter(printer)
{
    auto* general = new CPrinterPage(tr("General"), [this] { FillGeneral(); });
    auto* g = new QFormLayout(general);
    g->addRow(tr("Name:"), new QLabel(FromLocal(printer)));
    m_pDescription = new QLineEdit;
    g->addRow(tr("&Description:"), m_pDescription);
    m_pLocation = new QLineEdit;
    g->addRow(tr("&Location:"), m_pLocation);
    m_pMakeModel = new QLabel;
    m_pMakeModel->setWordWrap(true);
    m_pChangeDriver = new QPushButton(tr("&Change..."));
    auto* driverRow = new QHBoxLayout;
    driverRow->addWidget(m_pMakeModel, 1);
    driverRow->addWidget(m_pChangeDriver);
    g->addRow(tr("Make and model:"), driverRow);
    connect(m_pChangeDriver, &QPushButton::clicked, this, [this] { ChooseDriver(); });

    m_pDevice = new QLineEdit;
    m_pDevice->setPlaceholderText(tr("for example ipp://printer.example/ipp/print"));
    m_pFindDevices = new QPushButton(tr("&Find Devices"));
    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(m_pDevice, 1);
    deviceRow->addWidget(m_pFindDevices);
    auto* deviceLabel = new QLabel(tr("De&vice:"));
    deviceLabel->setBuddy(m_pDevice);
    g->addRow(deviceLabel, deviceRow);
    connect(m_pFindDevices, &QPushButton::clicked, this, [this] { FindDevices(); });
    connect(m_pDevice, &QLineEdit::textEdited, this, [this] { m_pDeviceProblem->hide(); });

    m_pDeviceSearch = new QWidget;
    auto* searchRow = new QHBoxLayout(m_pDeviceSearch);
    searchRow->setContentsMargins(0, 0, 0, 0);
    m_pSearchBusy = new QProgressBar;
    m_pSearchBusy->setRange(0, 0); // moving: no end known
    m_pSearchBusy->setTextVisible(false);
    m_pSearchBusy->setMaximumWidth(80);
    m_pSearchText = new QLabel;
    m_pSearchText->setWordWrap(true);
    m_pStopSearch = new QPushButton(tr("&Stop"));
    searchRow->addWidget(m_pSearchBusy);
    searchRow->addWidget(m_pSearchText, 1);
    searchRow->addWidget(m_pStopSearch);
    m_pDeviceSearch->hide();
    g->addRow(QString(), m_pDeviceSearch);
    connect(m_pStopSearch, &QPushButton::clicked, this, [this] { StopFindingDevices(); });

    m_pDeviceList = new CDeviceList;
    m_pDeviceList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pDeviceList->setTextElideMode(Qt::ElideMiddle);
    m_pDeviceList->hide();
    g->addRow(QString(), m_pDeviceList);
    connect(m_pDeviceList, &CDeviceList::deviceChosen, this, [this](const QString& uri) {
        m_pDevice->setText(uri);
        m_pDeviceProblem->hide();
    });
    m_pDeviceProblem = new QLabel;
    m_pDeviceProblem->setWordWrap(true);
    m_pDeviceProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    m_pDeviceProblem->hide();
    g->addRow(QString(), m_pDeviceProblem);
    m_pState = new QLabel;
    m_pState->setWordWrap(true);
    g->addRow(tr("State:"), m_pState);
    m_pAccepting = new QCheckBox(tr("&Accepting jobs"));
    g->addRow(QString(), m_pAccepting);
    AddPage(general);

    auto* sharing = new CPrinterPage(tr("Sharing"), [this] { FillSharing(); });
    auto* s = new QVBoxLayout(sharing);
    m_pShared = new QCheckBox(tr("&Share this printer"));
    s->addWidget(m_pShared);
    m_pServerSharing = new QLabel;
    m_pServerSharing->setWordWrap(true);
    s->addWidget(m_pServerSharing);
    s->addStretch();
    AddPage(sharing);

    auto* policies = new CPrinterPage(tr("Policies"), [this] { FillPolicies(); });
    auto* p = new QFormLayout(policies);
    m_pErrorPolicy = new QComboBox;
    p->addRow(tr("&Error policy:"), m_pErrorPolicy);
    m_pOpPolicy = new QComboBox;
    p->addRow(tr("&Operation policy:"), m_pOpPolicy);
    m_pBannerStart = new QComboBox;
    p->addRow(tr("Banner page at &start:"), m_pBannerStart);
    m_pBannerEnd = new QComboBox;
    p->addRow(tr("Banner page at e&nd:"), m_pBannerEnd);
    AddPage(policies);

    auto* access = new CPrinterPage(tr("Access"), [this] { FillAccess(); });
    auto* a = new QVBoxLayout(access);
    m_pEveryone = new QRadioButton(tr("&Everyone may print"));
    m_pOnlyListed = new QRadioButton(tr("&Only these users may print:"));
    m_pAllButListed = new QRadioButton(tr("Everyone &but these users may print:"));
    a->addWidget(m_pEveryone);
    a->addWidget(m_pOnlyListed);
    a->addWidget(m_pAllButListed);
    m_pUsers = new QPlainTextEdit;
    m_pUsers->setPlaceholderText(tr("One user name a line"));
    a->addWidget(m_pUsers);
    auto syncUsers = [this] { m_pUsers->setEnabled(!m_pEveryone->isChecked()); };
    connect(m_pEveryone, &QRadioButton::toggled, this, syncUsers);
    AddPage(access);

    m_pTabs = GetTabs();
    m_pButtons = GetButtons();
    resize(520, 440);
}

// A search's worker answers through this while the page waits for it; the
// page lets go of it when it stops waiting or goes.
struct CPrinterPropSheet::CSearch {
    std::mutex m;
    CPrinterPropSheet* pPage = nullptr; // null once nobody waits
};

CPrinterPropSheet::~CPrinterPropSheet()
{
    if (m_pSearch) {
        std::lock_guard<std::mutex> lock(m_pSearch->m);
        m_pSearch->pPage = nullptr;
    }
}

bool CPrinterPropSheet::Load()
{
    struct Read {
        spooler::PrinterData info;
        spooler::PrinterAdminData admin;
        bool bServerShares = false;
        std::vector<std::string> members, candidates;
    };
    spooler::CSpoolerAdmin* admin = ActiveAdmin();
    Read read;
    // A server that refuses even to be read gets its credentials first.
    DWORD e = RunWaiting(this, read, [admin, printer = m_sPrinter](Read& r) -> DWORD {
        return spooler::RunWithCredentials(printer, [&]() -> DWORD {
            if (DWORD failed = ReadPrinter(printer, r.info))
                return failed;
            if (admin == nullptr)
                return ERROR_NOT_SUPPORTED;
            if (DWORD failed = admin->GetPrinterAdmin(printer, r.admin))
                return failed;
            spooler::ServerSettings server;
            r.bServerShares =
                admin->GetServerSettings(ServerOfName(printer), server) == ERROR_SUCCESS &&
                server.bSharePrinters;
            if (r.info.Attributes & PRINTER_ATTRIBUTE_CLASS) {
                if (DWORD failed = admin->GetClassMembers(printer, r.members))
                    return failed;
                if (DWORD failed = ReadClassCandidates(ServerOfName(printer), r.candidates))
                    return failed;
            }
            return DWORD(ERROR_SUCCESS);
        });
    });
    if (e == ERROR_CANCELLED)
        return false;
    if (e != ERROR_SUCCESS) {
        ShowRefusal(this, FailureText(e, std::string()));
        return false;
    }
    m_info = std::move(read.info);
    m_admin = std::move(read.admin);
    m_bServerShares = read.bServerShares;
    m_members = std::move(read.members);
    m_candidates = std::move(read.candidates);
    m_sNewDriver.clear();
    m_sNewMakeModel.clear();
    if ((m_info.Attributes & PRINTER_ATTRIBUTE_CLASS) && m_pMembers == nullptr) {
        auto* members = new CPrinterPage(tr("Members"), [this] { FillMembers(); });
        auto* v = new QVBoxLayout(members);
        auto* label = new QLabel(tr("The class hands its jobs to the first of these printers "
                                    "that is free:"));
        label->setWordWrap(true);
        v->addWidget(label);
        m_pMembers = new CMemberList;
        v->addWidget(m_pMembers);
        AddPage(members);
        m_pTabs = GetTabs();
    }
    UpdatePages();
    return true;
}

void CPrinterPropSheet::FillMembers()
{
    m_pMembers->Fill(m_candidates, m_members);
}

void CPrinterPropSheet::FillGeneral()
{
    m_pDescription->setText(FromLocal(m_info.Comment.value_or("")));
    m_pLocation->setText(FromLocal(m_info.Location.value_or("")));
    ShowMakeModel();
    m_pDevice->setText(FromLocal(ShownDevice()));
    m_pDeviceProblem->hide();
    // A class hands its jobs to its members: no device, no driver.
    const bool bClass = (m_info.Attributes & PRINTER_ATTRIBUTE_CLASS) != 0;
    m_pDevice->setReadOnly(bClass);
    m_pFindDevices->setVisible(!bClass);
    m_pChangeDriver->setVisible(!bClass);
    const QString state =
        QCoreApplication::translate("StatusText", StateText(m_info.Status).c_str());
    // The server's own words, or the backend's marked in "PrinterState".
    m_pState->setText(
        m_admin.sStateMessage.empty()
            ? state
            : tr("%1 - %2").arg(state, QCoreApplication::translate("PrinterState",
                                                                   m_admin.sStateMessage.c_str())));
    m_pAccepting->setChecked(m_admin.bAccepting);
}

void CPrinterPropSheet::FillSharing()
{
    m_pShared->setChecked(m_admin.bShared);
    m_pServerSharing->setText(
        m_bServerShares ? tr("This computer shares the printers marked for sharing with the "
                             "network.")
                        : tr("This computer does not share printers at the moment: a shared "
                             "printer is seen by others only once sharing is turned on in the "
                             "print server's properties."));
}

void CPrinterPropSheet::FillPolicies()
{
    FillCombo(m_pErrorPolicy, m_admin.errorPolicies, m_admin.sErrorPolicy);
    FillCombo(m_pOpPolicy, m_admin.opPolicies, m_admin.sOpPolicy);
    FillCombo(m_pBannerStart, m_admin.banners, m_admin.sBannerStart);
    FillCombo(m_pBannerEnd, m_admin.banners, m_admin.sBannerEnd);
}

void CPrinterPropSheet::FillAccess()
{
    switch (m_admin.access) {
    case AccessMode::Everyone:
        m_pEveryone->setChecked(true);
        break;
    case AccessMode::OnlyListed:
        m_pOnlyListed->setChecked(true);
        break;
    case AccessMode::AllButListed:
        m_pAllButListed->setChecked(true);
        break;
    }
    QStringList users;
    for (const std::string& u : m_admin.users)
        users << FromLocal(u);
    m_pUsers->setPlainText(users.join('\n'));
    m_pUsers->setEnabled(!m_pEveryone->isChecked());
}

// Falls back to Everyone, which also covers the time before Fill() when no button is checked.
AccessMode CPrinterPropSheet::Access() const
{
    if (m_pOnlyListed->isChecked())
        return AccessMode::OnlyListed;
    if (m_pAllButListed->isChecked())
        return AccessMode::AllButListed;
    return AccessMode::Everyone;
}

std::vector<std::string> CPrinterPropSheet::Users() const
{
    std::vector<std::string> out;
    const QStringList parts = m_pUsers->toPlainText().split(
        QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    for (const QString& u : parts)
        out.push_back(ToLocal(u));
    return out;
}

spooler::PrinterAdminChange CPrinterPropSheet::Changes() const
{
    spooler::PrinterAdminChange c;
    const std::string description = ToLocal(m_pDescription->text());
    if (description != m_info.Comment.value_or(""))
        c.Comment = description;
    const std::string location = ToLocal(m_pLocation->text());
    if (location != m_info.Location.value_or(""))
        c.Location = location;
    if (m_pAccepting->isChecked() != m_admin.bAccepting)
        c.Accepting = m_pAccepting->isChecked();
    if (m_pShared->isChecked() != m_admin.bShared)
        c.Shared = m_pShared->isChecked();
    if (ComboValue(m_pErrorPolicy) != m_admin.sErrorPolicy)
        c.ErrorPolicy = ComboValue(m_pErrorPolicy);
    if (ComboValue(m_pOpPolicy) != m_admin.sOpPolicy)
        c.OpPolicy = ComboValue(m_pOpPolicy);
    // The two banners travel together.
    if (ComboValue(m_pBannerStart) != m_admin.sBannerStart ||
        ComboValue(m_pBannerEnd) != m_admin.sBannerEnd) {
        c.BannerStart = ComboValue(m_pBannerStart);
        c.BannerEnd = ComboValue(m_pBannerEnd);
    }
    AccessMode mode = Access();
    std::vector<std::string> users =
        mode == AccessMode::Everyone ? std::vector<std::string>() : Users();
    // A list left empty means everyone.
    if (users.empty())
        mode = AccessMode::Everyone;
    std::vector<std::string> before =
        m_admin.access == AccessMode::Everyone ? std::vector<std::string>() : m_admin.users;
    if (mode != m_admin.access || users != before)
        c.Access = std::make_pair(mode, users);
    // The address shown has no password: sent back unchanged it would take
    // the queue's credentials off the server, so only a new one is sent.
    const std::string device = ToLocal(m_pDevice->text().trimmed());
    if (device != ShownDevice())
        c.Device = device;
    if (!m_sNewDriver.empty())
        c.Driver = m_sNewDriver;
    // A driverless queue describes what its device can do: a new IPP device
    // is asked again.
    else if (c.Device && IsDriverlessMakeModel(FromLocal(m_admin.sMakeModel)) &&
             DeviceSpeaksIpp(*c.Device))
        c.Driver = spooler::CSpoolerAdmin::kDriverless;
    return c;
}

std::string CPrinterPropSheet::ShownDevice() const
{
    return WithoutPassword(m_admin.sDevice);
}

bool CPrinterPropSheet::DeviceSpeaksIpp(const std::string& uri) const
{
    if (SpeaksIpp(uri))
        return true;
    return std::any_of(m_found.begin(), m_found.end(), [&](const spooler::DeviceData& d) {
        return d.bIpp && WithoutPassword(d.sUri) == uri;
    });
}

QString CPrinterPropSheet::DeviceProblemNow() const
{
    const QString text = m_pDevice->text().trimmed();
    const std::string uri = ToLocal(text);
    // What the server holds or lists is its own business.
    const bool listed =
        uri == ShownDevice() ||
        std::any_of(m_found.begin(), m_found.end(),
                    [&](const spooler::DeviceData& d) { return WithoutPassword(d.sUri) == uri; });
    if (!listed) {
        const QString problem = DeviceProblem(text);
        if (!problem.isEmpty())
            return problem;
    }
    if (m_sNewDriver == spooler::CSpoolerAdmin::kDriverless && !DeviceSpeaksIpp(uri))
        return tr("Driverless printing needs a device that speaks IPP: choose another device or "
                  "a driver.");
    return QString();
}

void CPrinterPropSheet::ShowMakeModel()
{
    m_pMakeModel->setText(m_sNewMakeModel.isEmpty() ? FromLocal(m_admin.sMakeModel)
                                                    : m_sNewMakeModel);
}

void CPrinterPropSheet::FindDevices()
{
    StopFindingDevices();
    spooler::CSpoolerAdmin* admin = ActiveAdmin();
    auto search = std::make_shared<CSearch>();
    search->pPage = this;
    m_pSearch = search;
    m_pSearchText->setText(tr("Asking the server for its devices; this can take a few seconds."));
    m_pSearchBusy->show();
    m_pStopSearch->show();
    m_pDeviceSearch->show();
    m_pFindDevices->setEnabled(false);
    const std::string server = ServerOfName(m_sPrinter);
    // The worker owns what it uses: the page may stop waiting, or go,
    // before the server answers.
    framework::StartWaitedWork([search, admin, server] {
        std::vector<spooler::DeviceData> devices;
        std::string message;
        DWORD e = ERROR_NOT_SUPPORTED;
        if (admin != nullptr)
            e = spooler::RunWithCredentials(server, [&] {
                devices.clear();
                const DWORD r = admin->EnumDevices(server, devices);
                message = r != ERROR_SUCCESS ? spooler::LastServerMessage() : std::string();
                return r;
            });
        std::lock_guard<std::mutex> lock(search->m);
        if (search->pPage == nullptr)
            return;
        CPrinterPropSheet* page = search->pPage;
        QMetaObject::invokeMethod(
            page,
            [page, search, e, message, devices = std::move(devices)]() mutable {
                // An answer the page stopped waiting for after it was sent.
                if (page->m_pSearch != search)
                    return;
                page->DevicesFound(e, message, std::move(devices));
            },
            Qt::QueuedConnection);
    });
}

void CPrinterPropSheet::StopFindingDevices()
{
    if (!m_pSearch)
        return;
    {
        std::lock_guard<std::mutex> lock(m_pSearch->m);
        m_pSearch->pPage = nullptr;
    }
    m_pSearch.reset();
    m_pDeviceSearch->hide();
    m_pFindDevices->setEnabled(true);
}

bool CPrinterPropSheet::FindingDevices() const
{
    return m_pSearch != nullptr;
}

void CPrinterPropSheet::DevicesFound(DWORD dwError, const std::string& sMessage,
                                     std::vector<spooler::DeviceData> devices)
{
    StopFindingDevices();
    if (dwError != ERROR_SUCCESS) {
        // Said where the search was shown, in the server's words.
        m_pSearchText->setText(FromLocal(FailureText(dwError, sMessage)));
        m_pSearchBusy->hide();
        m_pStopSearch->hide();
        m_pDeviceSearch->show();
        return;
    }
    m_found = std::move(devices);
    m_pDeviceList->Fill(m_found);
    m_pDeviceList->setVisible(!m_found.empty());
    if (m_found.empty()) {
        m_pSearchText->setText(tr("The server lists no devices."));
        m_pSearchBusy->hide();
        m_pStopSearch->hide();
        m_pDeviceSearch->show();
    }
}

void CPrinterPropSheet::ChooseDriver()
{
    if (m_pDriverDlg != nullptr)
        return;
    if (!m_bDriversRead) {
        const std::string server = ServerOfName(m_sPrinter);
        std::vector<spooler::DriverData> drivers;
        if (RunAdminRequest(
                this, server, drivers,
                [server](spooler::CSpoolerAdmin& admin, std::vector<spooler::DriverData>& out,
                         std::string&) { return admin.EnumDrivers(server, out); }) != ERROR_SUCCESS)
            return;
        m_drivers = std::move(drivers);
        m_bDriversRead = true;
    }
    m_pDriverDlg =
        new CDriverDlg(this, m_drivers, DeviceSpeaksIpp(ToLocal(m_pDevice->text().trimmed())),
                       FromLocal(m_admin.sMakeModel));
    connect(m_pDriverDlg, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            DriverChosen();
        m_pDriverDlg->deleteLater();
        m_pDriverDlg = nullptr;
    });
    // Window-modal and not waited for, so that nothing runs in a loop of
    // its own here.
    m_pDriverDlg->open();
}

void CPrinterPropSheet::DriverChosen()
{
    if (m_pDriverDlg == nullptr || !m_pDriverDlg->m_pChooser->IsComplete())
        return;
    // The same driver again would only set the queue's driver defaults back.
    if (m_pDriverDlg->Unchanged()) {
        m_sNewDriver.clear();
        m_sNewMakeModel.clear();
    } else {
        m_sNewDriver = m_pDriverDlg->m_pChooser->Driver();
        m_sNewMakeModel = m_pDriverDlg->m_pChooser->MakeModel();
    }
    ShowMakeModel();
    m_pDeviceProblem->hide();
}

bool CPrinterPropSheet::Apply()
{
    // A device address the server could not take is stopped here, before
    // anything is sent.
    const QString problem = DeviceProblemNow();
    if (!problem.isEmpty()) {
        m_pDeviceProblem->setText(problem);
        m_pDeviceProblem->show();
        m_pTabs->setCurrentIndex(0);
        m_pDevice->setFocus();
        return false;
    }
    const spooler::PrinterAdminChange change = Changes();
    // The members travel in a request of their own.
    const std::vector<std::string> members =
        m_pMembers != nullptr ? m_pMembers->Ticked() : m_members;
    if (members != m_members) {
        if (members.empty()) {
            ShowRefusal(this, ToLocal(tr("A class needs at least one member.")));
            return false;
        }
        if (RunAdminRequest(this, m_sPrinter,
                            [printer = m_sPrinter, members](spooler::CSpoolerAdmin& admin,
                                                            std::string& message) {
                                return admin.SetClassMembers(printer, members, message);
                            }) != ERROR_SUCCESS)
            return false;
        m_members = members;
    }
    if (change.Empty())
        return true;
    if (RunAdminRequest(
            this, m_sPrinter,
            [printer = m_sPrinter, change](spooler::CSpoolerAdmin& admin, std::string& message) {
                return admin.SetPrinterAdmin(printer, change, message);
            }) != ERROR_SUCCESS) {
        return false;
    }
    // What the server now holds, so that a second Apply sends nothing.
    Load();
    return true;
}

bool CPrinterPropSheet::OnApply()
{
    return Apply();
}

} // namespace presslet::printui
