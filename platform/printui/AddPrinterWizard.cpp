// SPDX-License-Identifier: Apache-2.0
#include "platform/printui/AddPrinterWizard.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/framework/LocalText.h"
#include "platform/printui/DeviceList.h"
#include "platform/printui/DriverChooser.h"
#include "platform/printui/PrintUiCommon.h"

namespace presslet::printui {

// Leads the user through four pages and ends with a request to add a printer. The wizard holds the
// shared state: the server, its devices and the suggested name. The constructor only builds the
// pages, so Load() has to follow it to fill the server list and read the first server. Leaving the
// server page with another choice calls LoadServer(), which refills the device and driver pages;
// the driver page then asks the wizard about the address typed before it. The name page gathers
// everything and sends the request itself, so a refusal leaves the wizard open.
std::string UsableName(spooler::CSpoolerAdmin& admin, const std::string& server,
                       const std::string& suggested)
{
    if (admin.CheckPrinterName(server, suggested) == ERROR_SUCCESS)
        return suggested;
    std::string out = suggested;
    // Control characters and spaces become "_", so "A B" turns into "A_B". The cast matters where
    // char is signed: bytes from 0x80 up would be negative and be replaced too. The result is not
    // checked again here.
    for (char& c : out)
        if (static_cast<unsigned char>(c) <= ' ')
            c = '_';
    return out;
}

// ---- server ----

CServerPage::CServerPage(CAddPrinterWizard* wizard) : QWizardPage(wizard), m_pWizard(wizard)
{
    setTitle(tr("Server"));
    setSubTitle(tr("Choose the print server the new printer is added to."));
    auto* v = new QVBoxLayout(this);
    m_pServers = new QListWidget;
    v->addWidget(m_pServers);
    connect(m_pServers, &QListWidget::currentItemChanged, this, &QWizardPage::completeChanged);
}

void CServerPage::Fill(const std::vector<std::string>& servers, const std::string& chosen)
{
    m_pServers->clear();
    // This row is made current first, so currentItem() is not null further down even when no
    // server matches. Its empty data is what Server() returns for this computer.
    auto* self = new QListWidgetItem(tr("This computer"), m_pServers);
    self->setData(Qt::UserRole, QString());
    m_pServers->setCurrentItem(self);
    for (const std::string& server : servers) {
        // The row shows the name without its two leading backslashes, and the item data keeps it
        // whole: "\\alpha" is listed as "alpha". Names shorter than two characters would make
        // substr throw.
        auto* item = new QListWidgetItem(FromLocal(server.substr(2)), m_pServers);
        item->setData(Qt::UserRole, FromLocal(server));
        if (QString::fromLocal8Bit(server.c_str())
                .compare(FromLocal(chosen), Qt::CaseInsensitive) == 0)
            m_pServers->setCurrentItem(item);
    }
    // A server named by the caller but not (yet) watched is offered too.
    if (!chosen.empty() &&
        ToLocal(m_pServers->currentItem()->data(Qt::UserRole).toString()) != chosen) {
        auto* item = new QListWidgetItem(FromLocal(chosen.substr(2)), m_pServers);
        item->setData(Qt::UserRole, FromLocal(chosen));
        m_pServers->setCurrentItem(item);
    }
}

std::string CServerPage::Server() const
{
    QListWidgetItem* item = m_pServers->currentItem();
    // No current row gives the same answer as the row for this computer.
    return item != nullptr ? ToLocal(item->data(Qt::UserRole).toString()) : std::string();
}

bool CServerPage::validatePage()
{
    const std::string server = Server();
    // Going back and on again with the same server needs no second read, which would also clear a
    // name already typed, as LoadServer() does.
    if (m_pWizard->m_bLoaded && server == m_pWizard->Server())
        return true;
    return m_pWizard->LoadServer(server);
}

// ---- device ----

CDevicePage::CDevicePage(CAddPrinterWizard* wizard) : QWizardPage(wizard)
{
    setTitle(tr("Device"));
    setSubTitle(tr("Choose the device the new printer prints to, or type its address."));
    auto* v = new QVBoxLayout(this);
    m_pDevices = new CDeviceList;
    v->addWidget(m_pDevices);
    auto* form = new QFormLayout;
    m_pUri = new QLineEdit;
    m_pUri->setPlaceholderText(tr("for example ipp://printer.example/ipp/print"));
    form->addRow(tr("&Address:"), m_pUri);
    v->addLayout(form);
    // A chosen device only fills in the address field. The wizard's Device() reads that field
    // alone, so a later edit by hand wins over the list.
    connect(m_pDevices, &CDeviceList::deviceChosen, m_pUri, &QLineEdit::setText);
    connect(m_pUri, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
}

void CDevicePage::Fill(const std::vector<spooler::DeviceData>& devices)
{
    m_pDevices->Fill(devices);
}

bool CDevicePage::isComplete() const
{
    return !m_pUri->text().trimmed().isEmpty();
}

// ---- driver ----

CDriverPage::CDriverPage(CAddPrinterWizard* wizard) : QWizardPage(wizard), m_pWizard(wizard)
{
    setTitle(tr("Driver"));
    setSubTitle(tr("Choose how the server drives the printer."));
    auto* v = new QVBoxLayout(this);
    m_pChooser = new CDriverChooser;
    v->addWidget(m_pChooser);
    // These pointers are borrowed from the chooser and are valid only as long as it lives.
    m_pDriverless = m_pChooser->m_pDriverless;
    m_pWithDriver = m_pChooser->m_pWithDriver;
    m_pFilter = m_pChooser->m_pFilter;
    m_pDrivers = m_pChooser->m_pDrivers;
    connect(m_pChooser, &CDriverChooser::changed, this, &QWizardPage::completeChanged);
}

void CDriverPage::Fill(const std::vector<spooler::DriverData>& drivers)
{
    m_pChooser->Fill(drivers);
}

void CDriverPage::initializePage()
{
    // QWizard calls this each time Next leads to the page, so an address changed after going back
    // is taken into account.
    m_pChooser->Offer(m_pWizard->DeviceIsIpp());
}

bool CDriverPage::isComplete() const
{
    return m_pChooser->IsComplete();
}

std::string CDriverPage::Driver() const
{
    return m_pChooser->Driver();
}

// ---- name ----

CNamePage::CNamePage(CAddPrinterWizard* wizard) : QWizardPage(wizard), m_pWizard(wizard)
{
    setTitle(tr("Name"));
    setSubTitle(tr("Name the new printer and say where it is."));
    auto* form = new QFormLayout(this);
    m_pName = new QLineEdit;
    form->addRow(tr("&Name:"), m_pName);
    m_pDescription = new QLineEdit;
    form->addRow(tr("&Description:"), m_pDescription);
    m_pLocation = new QLineEdit;
    form->addRow(tr("&Location:"), m_pLocation);
    m_pShared = new QCheckBox(tr("&Share this printer"));
    form->addRow(QString(), m_pShared);
    m_pProblem = new QLabel;
    m_pProblem->setWordWrap(true);
    m_pProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    form->addRow(QString(), m_pProblem);
    // A refusal belongs to the name as it was sent, so the first edit removes it.
    connect(m_pName, &QLineEdit::textChanged, this, [this] {
        m_pProblem->clear();
        emit completeChanged();
    });
    setFinalPage(true);
}

void CNamePage::initializePage()
{
    // Only an empty field gets the suggestion, so a typed name outlasts going back and forth.
    // LoadServer() empties the field, and so a new server gets a suggestion checked against it.
    if (m_pName->text().isEmpty()) {
        spooler::CSpoolerAdmin* admin = ActiveAdmin();
        m_pName->setText(FromLocal(
            admin != nullptr ? UsableName(*admin, m_pWizard->Server(), m_pWizard->m_sSuggested)
                             : m_pWizard->m_sSuggested));
    }
}

bool CNamePage::isComplete() const
{
    return !m_pName->text().trimmed().isEmpty();
}

bool CNamePage::validatePage()
{
    const std::string name = ToLocal(m_pName->text().trimmed());
    // Refused names never reach the server as a request to add.
    std::string problem;
    const std::string server = m_pWizard->Server();
    // The verdict travels in the string and the task itself reports 0 every time, so the return
    // value serves only to notice a cancelled wait. The lambda holds copies of the name and server
    // and uses no widget.
    if (RunWaiting(this, problem, [name, server](std::string& out) {
            out = CAddPrinterWizard::NameProblem(name, server);
            return DWORD(0);
        }) == ERROR_CANCELLED)
        return false;
    if (!problem.empty()) {
        m_pProblem->setText(FromLocal(problem));
        return false;
    }
    spooler::NewPrinterData n;
    n.sName = name;
    n.sDevice = m_pWizard->Device();
    n.sDriver = m_pWizard->m_pDriverPage->Driver();
    n.sComment = ToLocal(m_pDescription->text().trimmed());
    n.sLocation = ToLocal(m_pLocation->text().trimmed());
    n.bShared = m_pShared->isChecked();
    std::string text;
    // The server can still refuse a name that passed the check above. Its text then goes into the
    // label, and false keeps the page and all its fields for another try.
    if (RunAdminRequest(
            this, server,
            [n, server](spooler::CSpoolerAdmin& admin, std::string& message) {
                return admin.AddPrinter(server, n, message);
            },
            &text) != ERROR_SUCCESS) {
        m_pProblem->setText(FromLocal(text));
        return false;
    }
    // Set only after the server agreed, so NewName() stays empty if the wizard is cancelled. It is
    // the bare name, without the server in front.
    m_pWizard->m_sNewName = name;
    return true;
}

// ---- wizard ----

CAddPrinterWizard::CAddPrinterWizard(QWidget* owner, const std::string& suggestedName,
                                     const std::string& server)
    : QWizard(owner), m_sSuggested(suggestedName), m_sServer(ServerOfName(server))
{
    setWindowTitle(tr("Add Printer"));
    setWizardStyle(QWizard::ClassicStyle);
    // The pages must exist before Load() or LoadServer() runs, since both write to them directly.
    // The order of the addPage() calls is the order the user sees.
    m_pServerPage = new CServerPage(this);
    m_pDevicePage = new CDevicePage(this);
    m_pDriverPage = new CDriverPage(this);
    m_pNamePage = new CNamePage(this);
    addPage(m_pServerPage);
    addPage(m_pDevicePage);
    addPage(m_pDriverPage);
    addPage(m_pNamePage);
    resize(560, 440);
}

bool CAddPrinterWizard::Load()
{
    spooler::CSpoolerAdmin* admin = ActiveAdmin();
    // Without an admin object the list still offers this computer and the server the caller named.
    // The list is filled before the read, whether or not that read succeeds.
    m_pServerPage->Fill(
        admin != nullptr ? admin->AdministeredServers() : std::vector<std::string>(), m_sServer);
    return LoadServer(m_sServer);
}

bool CAddPrinterWizard::LoadServer(const std::string& server)
{
    // Both lists are collected here first, so a failed read leaves the former server, its devices
    // and the pages as they were.
    struct Found {
        std::vector<spooler::DeviceData> devices;
        std::vector<spooler::DriverData> drivers;
    };
    Found found;
    if (RunAdminRequest(this, server, found,
                        [server](spooler::CSpoolerAdmin& admin, Found& out, std::string&) {
                            // Any nonzero code is a failure and ends the request before the
                            // drivers are asked for.
                            if (DWORD r = admin.EnumDevices(server, out.devices))
                                return r;
                            return admin.EnumDrivers(server, out.drivers);
                        }) != ERROR_SUCCESS) {
        return false;
    }
    m_sServer = server;
    m_bLoaded = true;
    // The devices are kept as well as shown, because DeviceIsIpp() looks up their flags later.
    m_devices = std::move(found.devices);
    m_pDevicePage->Fill(m_devices);
    m_pDriverPage->Fill(found.drivers);
    // A name checked against the former server is checked again.
    m_pNamePage->m_pName->clear();
    return true;
}

std::string CAddPrinterWizard::Device() const
{
    return ToLocal(m_pDevicePage->m_pUri->text().trimmed());
}

bool CAddPrinterWizard::DeviceIsIpp() const
{
    const std::string uri = Device();
    if (SpeaksIpp(uri))
        return true;
    for (const spooler::DeviceData& d : m_devices)
        if (d.sUri == uri)
            return d.bIpp;
    return false;
}

std::string CAddPrinterWizard::NameProblem(const std::string& name, const std::string& server)
{
    spooler::CSpoolerAdmin* admin = ActiveAdmin();
    if (admin == nullptr)
        return FailureText(ERROR_NOT_SUPPORTED, std::string());
    // The form of the name is checked before its existence, so a malformed name is reported as
    // such and is not looked up.
    if (DWORD e = admin->CheckPrinterName(server, name))
        return FailureText(e, std::string());
    // The lookup needs the full name: "lab" on "\\alpha" is sought as "\\alpha\lab", and on this
    // computer as plain "lab".
    if (PrinterExists(server.empty() ? name : server + "\\" + name))
        return FailureText(ERROR_PRINTER_ALREADY_EXISTS, std::string());
    return std::string();
}

} // namespace presslet::printui
