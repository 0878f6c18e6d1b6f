// SPDX-License-Identifier: Apache-2.0
// Administration of the simulated network's servers: the fields
// PRINTER_INFO_2 carries live in the network; policies, access lists and
// job defaults live here, per printer, and each server's settings per
// server. A server that wants credentials refuses until it has them, as it
// does for the spooler's own calls.
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/spooler/demo/DemoBackend.h"
#include "platform/win32/SpoolerAdmin.h"
#include "platform/win32/TextMark.h"

namespace presslet::spooler::demo {

namespace {

// State of a printer that the network does not store. The initial values matter: looking up a
// printer for the first time creates an entry with them, so an untouched printer accepts jobs and
// is open to everyone.
struct PrinterExtra {
    bool bAccepting = true;
    std::string sErrorPolicy = "stop-printer";
    std::string sOpPolicy = "default";
    std::string sBannerStart = "none", sBannerEnd = "none";
    AccessMode access = AccessMode::Everyone;
    std::vector<std::string> users;
    std::map<std::string, std::string> defaults; // keyword -> value
};

// Turns literal value and label pairs into choices. The value is what gets stored and compared;
// the label is only for display.
std::vector<OptionChoice> Choices(std::initializer_list<std::pair<const char*, const char*>> list)
{
    std::vector<OptionChoice> out;
    for (const auto& [value, label] : list)
        out.push_back({value, label});
    return out;
}

// What every simulated printer supports; colour and duplex depend on the
// driver's name, so the pages differ from printer to printer.
std::vector<PrinterOption> OptionsFor(const PrinterData& d)
{
    const std::string driver = d.DriverName.value_or("");
    const bool bColor = driver.find("Color") != std::string::npos ||
                        driver.find("Colour") != std::string::npos ||
                        driver.find("Inkjet") != std::string::npos;
    const bool bPcl = driver.find("PCL") != std::string::npos;
    std::vector<PrinterOption> out;
    PrinterOption copies;
    copies.sKeyword = "copies";
    copies.sLabel = PRESSLET_TEXT_NOOP("JobOption", "Copies");
    copies.bRange = true;
    copies.nMin = 1;
    copies.nMax = 999;
    copies.sDefault = "1";
    out.push_back(copies);
    out.push_back({"media", PRESSLET_TEXT_NOOP("JobOption", "Paper size"), false, false, 1, 1,
                   Choices({{"na_letter_8.5x11in", "Letter"},
                            {"na_legal_8.5x14in", "Legal"},
                            {"iso_a4_210x297mm", "A4"},
                            {"iso_a5_148x210mm", "A5"}}),
                   "na_letter_8.5x11in"});
    if (bPcl)
        out.push_back(
            {"sides", PRESSLET_TEXT_NOOP("JobOption", "Two-sided"), false, false, 1, 1,
             Choices({{"one-sided", PRESSLET_TEXT_NOOP("JobOption", "Off")},
                      {"two-sided-long-edge", PRESSLET_TEXT_NOOP("JobOption", "Long edge")},
                      {"two-sided-short-edge", PRESSLET_TEXT_NOOP("JobOption", "Short edge")}}),
             "one-sided"});
    out.push_back(
        {"print-color-mode", PRESSLET_TEXT_NOOP("JobOption", "Colour"), false, false, 1, 1,
         bColor ? Choices({{"color", PRESSLET_TEXT_NOOP("JobOption", "Colour")},
                           {"monochrome", PRESSLET_TEXT_NOOP("JobOption", "Black and white")}})
                : Choices({{"monochrome", PRESSLET_TEXT_NOOP("JobOption", "Black and white")}}),
         bColor ? "color" : "monochrome"});
    out.push_back({"print-quality", PRESSLET_TEXT_NOOP("JobOption", "Quality"), false, false, 1, 1,
                   Choices({{"3", PRESSLET_TEXT_NOOP("JobOption", "Draft")},
                            {"4", PRESSLET_TEXT_NOOP("JobOption", "Normal")},
                            {"5", PRESSLET_TEXT_NOOP("JobOption", "High")}}),
                   "4"});
    out.push_back({"orientation-requested", PRESSLET_TEXT_NOOP("JobOption", "Orientation"), false,
                   false, 1, 1,
                   Choices({{"3", PRESSLET_TEXT_NOOP("JobOption", "Portrait")},
                            {"4", PRESSLET_TEXT_NOOP("JobOption", "Landscape")}}),
                   "3"});
    out.push_back({"number-up", PRESSLET_TEXT_NOOP("JobOption", "Pages per side"), false, false, 1,
                   1, Choices({{"1", "1"}, {"2", "2"}, {"4", "4"}}), "1"});
    if (bPcl)
        out.push_back({"Resolution", PRESSLET_TEXT_NOOP("JobOption", "Resolution"), true, false, 1,
                       1, Choices({{"300dpi", "300 dpi"}, {"600dpi", "600 dpi"}}), "600dpi"});
    return out;
}

class CDemoAdmin : public CSpoolerAdmin
{
public:
    explicit CDemoAdmin(std::shared_ptr<CDemoNetwork> net) : m_net(std::move(net)) {}

    DWORD GetPrinterAdmin(const std::string& printer, PrinterAdminData& out) override
    {
        std::shared_ptr<DemoPrinter> p;
        PrinterData d;
        if (DWORD e = Read(printer, p, d))
            return e;
        out = PrinterAdminData();
        out.sMakeModel = d.DriverName.value_or("");
        out.sDevice = d.PortName.value_or("");
        out.bShared = (d.Attributes & PRINTER_ATTRIBUTE_SHARED) != 0;
        out.errorPolicies = {"abort-job", "retry-job", "retry-current-job", "stop-printer"};
        out.opPolicies = {"default", "authenticated"};
        out.banners = {"none",     "classified", "confidential", "secret",
                       "standard", "topsecret",  "unclassified"};
        std::lock_guard<std::mutex> lock(m_mutex);
        const PrinterExtra& x = m_extra[p->sFullName];
        out.bAccepting = x.bAccepting;
        out.sStateMessage = x.bAccepting
                                ? std::string()
                                : PRESSLET_TEXT_NOOP("PrinterState", "Not accepting jobs.");
        out.sErrorPolicy = x.sErrorPolicy;
        out.sOpPolicy = x.sOpPolicy;
        out.sBannerStart = x.sBannerStart;
        out.sBannerEnd = x.sBannerEnd;
        out.access = x.access;
        out.users = x.users;
        return ERROR_SUCCESS;
    }

    DWORD SetPrinterAdmin(const std::string& printer, const PrinterAdminChange& c,
                          std::string& sMessage) override
    {
        sMessage.clear();
        std::shared_ptr<DemoPrinter> p;
        PrinterData d;
        if (DWORD e = Read(printer, p, d))
            return e;
        if (c.ErrorPolicy && !OneOf(*c.ErrorPolicy, {"abort-job", "retry-job", "retry-current-job",
                                                     "stop-printer"})) {
            sMessage = "Unknown error policy \"" + *c.ErrorPolicy + "\".";
            return ERROR_INVALID_PARAMETER;
        }
        if (c.Device && c.Device->empty()) {
            sMessage = "A printer needs a device.";
            return ERROR_INVALID_PARAMETER;
        }
        // Driverless means the device is asked over IPP what it can do.
        const std::string device = c.Device ? *c.Device : d.PortName.value_or("");
        if (c.Driver && *c.Driver == kDriverless && device.compare(0, 6, "ipp://") != 0 &&
            device.compare(0, 7, "ipps://") != 0) {
            sMessage = "A driverless printer needs a device that speaks IPP.";
            return ERROR_INVALID_PARAMETER;
        }
        if (c.Comment || c.Location || c.Shared || c.Device || c.Driver) {
            if (c.Device)
                d.PortName = *c.Device;
            if (c.Driver)
                d.DriverName = *c.Driver == kDriverless ? std::string("IPP Everywhere") : *c.Driver;
            if (c.Comment)
                d.Comment = *c.Comment;
            if (c.Location)
                d.Location = *c.Location;
            if (c.Shared)
                d.ShareName =
                    *c.Shared ? (d.ShareName && !d.ShareName->empty() ? *d.ShareName : p->sBareName)
                              : std::string();
            if (DWORD e = m_net->SetPrinterFields(*p, d))
                return e;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        PrinterExtra& x = m_extra[p->sFullName];
        if (c.Accepting)
            x.bAccepting = *c.Accepting;
        if (c.ErrorPolicy)
            x.sErrorPolicy = *c.ErrorPolicy;
        if (c.OpPolicy)
            x.sOpPolicy = *c.OpPolicy;
        if (c.BannerStart)
            x.sBannerStart = *c.BannerStart;
        if (c.BannerEnd)
            x.sBannerEnd = *c.BannerEnd;
        if (c.Access) {
            x.access = c.Access->first;
            x.users = c.Access->second;
        }
        return ERROR_SUCCESS;
    }

    // Builds the option list afresh from the driver name, then lays the stored defaults over it.
    // After SetPrinterDefaults() with "copies" and "2", that option reports "2" instead of "1". A
    // stored keyword the current driver does not offer is passed over.
    DWORD GetPrinterOptions(const std::string& printer, std::vector<PrinterOption>& out) override
    {
        std::shared_ptr<DemoPrinter> p;
        PrinterData d;
        if (DWORD e = Read(printer, p, d))
            return e;
        out = OptionsFor(d);
        std::lock_guard<std::mutex> lock(m_mutex);
        const PrinterExtra& x = m_extra[p->sFullName];
        for (PrinterOption& o : out) {
            auto it = x.defaults.find(o.sKeyword);
            if (it != x.defaults.end())
                o.sDefault = it->second;
        }
        return ERROR_SUCCESS;
    }

    // Runs through the values twice, first to check and then to store. The first unsupported one
    // ends the call and is named in the message.
    DWORD SetPrinterDefaults(const std::string& printer,
                             const std::vector<std::pair<std::string, std::string>>& values,
                             std::string& sMessage) override
    {
        sMessage.clear();
        std::shared_ptr<DemoPrinter> p;
        PrinterData d;
        if (DWORD e = Read(printer, p, d))
            return e;
        const std::vector<PrinterOption> options = OptionsFor(d);
        // Nothing is written unless every value is one the printer supports.
        for (const auto& [keyword, value] : values) {
            auto o = std::find_if(options.begin(), options.end(),
                                  [&](const PrinterOption& x) { return x.sKeyword == keyword; });
            // An unknown keyword and an unsupported value are refused alike. The end() test must
            // come first because Supports() dereferences the option.
            if (o == options.end() || !Supports(*o, value)) {
                sMessage = "The printer does not support " + keyword + " \"" + value + "\".";
                return ERROR_INVALID_PARAMETER;
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        PrinterExtra& x = m_extra[p->sFullName];
        // Only the keywords given are changed, and if one appears twice the later value wins.
        for (const auto& [keyword, value] : values)
            x.defaults[keyword] = value;
        return ERROR_SUCCESS;
    }

    DWORD GetServerSettings(const std::string& server, ServerSettings& out) override
    {
        DemoServer* srv = nullptr;
        if (DWORD e = Server(server, srv))
            return e;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_settings.find(srv->sName);
        out = it != m_settings.end() ? it->second : kDefaultSettings;
        return ERROR_SUCCESS;
    }

    DWORD SetServerSettings(const std::string& server, const ServerSettings& settings,
                            std::string& sMessage) override
    {
        sMessage.clear();
        DemoServer* srv = nullptr;
        if (DWORD e = Server(server, srv))
            return e;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_settings[srv->sName] = settings;
        return ERROR_SUCCESS;
    }

    DWORD EnumDevices(const std::string& server, std::vector<DeviceData>& out) override
    {
        DemoServer* srv = nullptr;
        if (DWORD e = Server(server, srv))
            return e;
        out = {
            {"LPT1:", "Printer port", "", false, false},
            {"COM1:", "Serial port", "", false, false},
            {"FILE:", "Print to file", "", false, false},
            {"IP_10.1.0.40", "Network printer at 10.1.0.40", "HP LaserJet 4050 Series PCL6", true,
             false},
            {"ipp://10.1.0.41/ipp/print", "Reception colour printer (IPP)", "Vellomar ColorJet 300",
             true, true},
        };
        // The shared printers the simulated network's other servers offer,
        // as network devices that speak IPP (a few hundred at most).
        const std::vector<std::string> servers = m_net->ServerNames();
        for (std::size_t i = 0; i < servers.size() && out.size() < 300; ++i) {
            DemoServer* other = m_net->FindServer(servers[i]);
            if (other == nullptr || other == srv || other->bLocal || !other->bReachable)
                continue;
            for (const std::string& printer : m_net->PrinterNames(servers[i])) {
                PrinterData d;
                if (out.size() >= 300 || m_net->PrinterInfo(printer, d) != ERROR_SUCCESS ||
                    !(d.Attributes & PRINTER_ATTRIBUTE_SHARED))
                    continue;
                std::string host = servers[i], path;
                for (char& c : host)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // The bare name, after the server part of the full one.
                const std::string bare = printer.substr(printer.rfind('\\') + 1);
                for (char c : bare)
                    path += c == ' ' ? std::string("%20") : std::string(1, c);
                out.push_back({"ipp://" + host + "/printers/" + path, bare + " on " + servers[i],
                               d.DriverName.value_or(""), true, true});
            }
        }
        return ERROR_SUCCESS;
    }

    DWORD EnumDrivers(const std::string& server, std::vector<DriverData>& out) override
    {
        out.clear();
        DemoServer* srv = nullptr;
        if (DWORD e = Server(server, srv))
            return e;
        std::vector<std::string> names = {"Generic / Text Only"};
        for (const std::string& server : m_net->ServerNames()) {
            for (const std::string& printer : m_net->PrinterNames(server)) {
                PrinterData d;
                if (m_net->PrinterInfo(printer, d) == ERROR_SUCCESS && d.DriverName &&
                    !d.DriverName->empty())
                    names.push_back(*d.DriverName);
            }
        }
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (const std::string& n : names)
            out.push_back({n, n});
        return ERROR_SUCCESS;
    }

    DWORD CheckPrinterName(const std::string&, const std::string& name) override
    {
        // The simulated spooler's rule: no backslash, no comma, not empty.
        if (name.empty() || name.size() > 220 || name.find('\\') != std::string::npos ||
            name.find(',') != std::string::npos)
            return ERROR_INVALID_PRINTER_NAME;
        return ERROR_SUCCESS;
    }

    DWORD AddPrinter(const std::string& server, const NewPrinterData& n,
                     std::string& sMessage) override
    {
        sMessage.clear();
        if (DWORD e = CheckPrinterName(server, n.sName))
            return e;
        DemoServer* srv = nullptr;
        if (DWORD e = Server(server, srv))
            return e;
        if (n.sDevice.empty()) {
            sMessage = "A printer needs a device.";
            return ERROR_INVALID_PARAMETER;
        }
        PrinterData d;
        d.PrinterName = n.sName;
        d.PortName = n.sDevice;
        d.DriverName = n.sDriver == kDriverless ? std::string("IPP Everywhere") : n.sDriver;
        d.Comment = n.sComment;
        d.Location = n.sLocation;
        if (n.bShared) {
            d.ShareName = n.sName;
            d.Attributes |= PRINTER_ATTRIBUTE_SHARED;
        }
        d.Priority = 1;
        return m_net->AddPrinter(srv->bLocal ? std::string() : "\\\\" + srv->sName, d, nullptr);
    }

    DWORD SetServerDefault(const std::string& printer, std::string& sMessage) override
    {
        sMessage.clear();
        std::shared_ptr<DemoPrinter> p;
        PrinterData d;
        if (DWORD e = Read(printer, p, d))
            return e;
        // The mark moves: off every other printer of the server, onto this.
        const std::string server = p->pServer->bLocal ? std::string() : p->pServer->sName;
        for (const std::string& name : m_net->PrinterNames(server)) {
            std::shared_ptr<DemoPrinter> other;
            if (m_net->Resolve(name, other) != ERROR_SUCCESS)
                continue;
            const bool bIs = other == p;
            m_net->Change(*other, [bIs](CDemoNetwork::CEdit& e) {
                e.UpdatePrinter([bIs](PrinterData& x) {
                    x.Attributes = bIs ? x.Attributes | PRINTER_ATTRIBUTE_SERVER_DEFAULT
                                       : x.Attributes & ~PRINTER_ATTRIBUTE_SERVER_DEFAULT;
                });
                return DWORD(0);
            });
        }
        return ERROR_SUCCESS;
    }

    DWORD GetClassMembers(const std::string& cls, std::vector<std::string>& out) override
    {
        std::shared_ptr<DemoPrinter> p;
        PrinterData d;
        if (DWORD e = Read(cls, p, d))
            return e;
        if (!(d.Attributes & PRINTER_ATTRIBUTE_CLASS))
            return ERROR_INVALID_PRINTER_NAME;
        std::lock_guard<std::mutex> lock(m_mutex);
        out = m_members[p->sFullName];
        return ERROR_SUCCESS;
    }

    DWORD SetClassMembers(const std::string& cls, const std::vector<std::string>& members,
                          std::string& sMessage) override
    {
        sMessage.clear();
        const bool bRemote = cls.compare(0, 2, "\\\\") == 0;
        const std::string server = bRemote ? cls.substr(0, cls.rfind('\\')) : std::string();
        const std::string bare = bRemote ? cls.substr(cls.rfind('\\') + 1) : cls;
        if (DWORD e = CheckPrinterName(server, bare))
            return e;
        if (members.empty()) {
            sMessage = "A class needs at least one member.";
            return ERROR_INVALID_PARAMETER;
        }
        for (const std::string& m : members) {
            std::shared_ptr<DemoPrinter> member;
            const std::string full = bRemote ? server + "\\" + m : m;
            if (m_net->Resolve(full, member) != ERROR_SUCCESS) {
                sMessage = "There is no printer \"" + m + "\" on this server.";
                return ERROR_INVALID_PARAMETER;
            }
        }
        std::shared_ptr<DemoPrinter> p;
        if (m_net->Resolve(cls, p) != ERROR_SUCCESS) {
            DemoServer* srv = nullptr;
            if (DWORD e = Server(server, srv))
                return e;
            PrinterData d;
            d.PrinterName = bare;
            d.DriverName = std::string("Printer class");
            d.PortName = std::string();
            d.ShareName = bare; // offered to the network, as the servers do
            d.Priority = 1;
            if (DWORD e = m_net->AddPrinter(server, d, &p))
                return e;
        }
        m_net->Change(*p, [](CDemoNetwork::CEdit& e) {
            e.UpdatePrinter([](PrinterData& x) { x.Attributes |= PRINTER_ATTRIBUTE_CLASS; });
            return DWORD(0);
        });
        std::lock_guard<std::mutex> lock(m_mutex);
        m_members[p->sFullName] = members;
        return ERROR_SUCCESS;
    }

    DWORD DeleteClass(const std::string& cls, std::string& sMessage) override
    {
        sMessage.clear();
        std::shared_ptr<DemoPrinter> p;
        PrinterData d;
        if (DWORD e = Read(cls, p, d))
            return e;
        if (!(d.Attributes & PRINTER_ATTRIBUTE_CLASS))
            return ERROR_INVALID_PRINTER_NAME;
        if (DWORD e = m_net->DeletePrinter(p))
            return e;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_members.erase(p->sFullName);
        return ERROR_SUCCESS;
    }

    DWORD GetPrinterDefinition(const std::string& printer, PrinterDefinition& out) override
    {
        out = PrinterDefinition();
        std::shared_ptr<DemoPrinter> p;
        PrinterData d;
        if (DWORD e = Read(printer, p, d))
            return e;
        out.sName = p->sBareName;
        out.bClass = (d.Attributes & PRINTER_ATTRIBUTE_CLASS) != 0;
        out.sComment = d.Comment.value_or("");
        out.sLocation = d.Location.value_or("");
        out.sDevice = d.PortName.value_or("");
        // A device with a user part ("ipp://user:secret@host/...") leaves it
        // behind.
        const auto scheme = out.sDevice.find("://");
        const auto at = out.sDevice.find('@');
        if (scheme != std::string::npos && at != std::string::npos &&
            out.sDevice.find('/', scheme + 3) > at) {
            out.sDevice.erase(scheme + 3, at - scheme - 2);
            out.bDeviceCredentialsDropped = true;
        }
        out.sMakeModel = d.DriverName.value_or("");
        out.bShared = (d.Attributes & PRINTER_ATTRIBUTE_SHARED) != 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        const PrinterExtra& x = m_extra[p->sFullName];
        out.sErrorPolicy = x.sErrorPolicy;
        out.sOpPolicy = x.sOpPolicy;
        out.sBannerStart = x.sBannerStart;
        out.sBannerEnd = x.sBannerEnd;
        out.access = x.access;
        out.users = x.users;
        for (const auto& [keyword, value] : x.defaults)
            out.defaults.emplace_back(keyword + "-default", value);
        if (out.bClass)
            out.members = m_members[p->sFullName];
        return ERROR_SUCCESS;
    }

    DWORD AddPrinterFromDefinition(const std::string& server, const PrinterDefinition& def,
                                   std::string& sMessage) override
    {
        sMessage.clear();
        if (DWORD e = CheckPrinterName(server, def.sName))
            return e;
        DemoServer* srv = nullptr;
        if (DWORD e = Server(server, srv))
            return e;
        const std::string prefix = srv->bLocal ? std::string() : "\\\\" + srv->sName;
        const std::string full = prefix.empty() ? def.sName : prefix + "\\" + def.sName;
        if (def.bClass) {
            if (DWORD e = SetClassMembers(full, def.members, sMessage))
                return e;
        }
        std::shared_ptr<DemoPrinter> p;
        if (m_net->Resolve(full, p) != ERROR_SUCCESS) {
            PrinterData d;
            d.PrinterName = def.sName;
            d.PortName = def.sDevice;
            d.DriverName = def.sMakeModel;
            d.Priority = 1;
            if (DWORD e = m_net->AddPrinter(prefix, d, &p))
                return e;
        }
        PrinterData d;
        if (DWORD e = m_net->PrinterInfo(p->sFullName, d))
            return e;
        d.Comment = def.sComment;
        d.Location = def.sLocation;
        d.ShareName = def.bShared ? def.sName : std::string();
        d.Attributes = def.bShared ? d.Attributes | PRINTER_ATTRIBUTE_SHARED
                                   : d.Attributes & ~PRINTER_ATTRIBUTE_SHARED;
        if (!def.bClass) {
            d.PortName = def.sDevice;
            d.DriverName = def.sMakeModel;
        }
        if (DWORD e = m_net->SetPrinterFields(*p, d))
            return e;
        std::lock_guard<std::mutex> lock(m_mutex);
        PrinterExtra& x = m_extra[p->sFullName];
        if (!def.sErrorPolicy.empty())
            x.sErrorPolicy = def.sErrorPolicy;
        if (!def.sOpPolicy.empty())
            x.sOpPolicy = def.sOpPolicy;
        x.sBannerStart = def.sBannerStart.empty() ? "none" : def.sBannerStart;
        x.sBannerEnd = def.sBannerEnd.empty() ? "none" : def.sBannerEnd;
        x.access = def.users.empty() ? AccessMode::Everyone : def.access;
        x.users = x.access == AccessMode::Everyone ? std::vector<std::string>() : def.users;
        x.defaults.clear();
        static const std::string kSuffix = "-default";
        for (const auto& [keyword, value] : def.defaults)
            if (keyword.size() > kSuffix.size() &&
                keyword.compare(keyword.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
                x.defaults[keyword.substr(0, keyword.size() - kSuffix.size())] = value;
        return ERROR_SUCCESS;
    }

    DWORD MoveJobs(const std::string& from, const std::string& to, std::string& sMessage) override
    {
        sMessage.clear();
        std::shared_ptr<DemoPrinter> p;
        PrinterData d;
        if (DWORD e = Read(from, p, d))
            return e;
        const std::string target = to.compare(0, 2, "\\\\") == 0 || p->pServer->bLocal
                                       ? to
                                       : "\\\\" + p->pServer->sName + "\\" + to;
        std::vector<JobData> jobs;
        if (DWORD e = m_net->Jobs(p->sFullName, jobs))
            return e;
        for (const JobData& j : jobs) {
            if (j.Status & JOB_STATUS_PRINTING)
                continue;
            if (DWORD e = m_net->MoveJob(*p, j.JobId, target))
                return e;
        }
        return ERROR_SUCCESS;
    }

    DWORD DeletePrinter(const std::string& printer, std::string& sMessage) override
    {
        sMessage.clear();
        std::shared_ptr<DemoPrinter> p;
        PrinterData d;
        if (DWORD e = Read(printer, p, d))
            return e;
        if (DWORD e = m_net->DeletePrinter(p))
            return e;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_extra.erase(p->sFullName);
        m_members.erase(p->sFullName);
        return ERROR_SUCCESS;
    }

    std::vector<std::string> AdministeredServers() override
    {
        std::vector<std::string> out;
        for (const std::string& name : m_net->ServerNames()) {
            DemoServer* srv = m_net->FindServer(name);
            if (srv != nullptr && !srv->bLocal)
                out.push_back("\\\\" + srv->sName);
        }
        return out;
    }

private:
    static bool OneOf(const std::string& s, std::initializer_list<const char*> list)
    {
        // s is a std::string, so this compares the text and not the pointers.
        return std::any_of(list.begin(), list.end(), [&](const char* x) { return s == x; });
    }
    static bool Supports(const PrinterOption& o, const std::string& value)
    {
        // Only digits are allowed, which rules out signs and blanks. For copies, 1 to 999, "0" and
        // "1000" are refused while "007" passes as 7. At most nine digits are let through, so the
        // largest number is 999999999, which fits an int and keeps stoi() from throwing.
        if (o.bRange) {
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
                value.size() > 9)
                return false;
            const int n = std::stoi(value);
            return n >= o.nMin && n <= o.nMax;
        }
        return std::any_of(o.choices.begin(), o.choices.end(),
                           [&](const OptionChoice& c) { return c.sValue == value; });
    }

    // A printer of any server and its current fields; Resolve checks the
    // server's access rules.
    DWORD Read(const std::string& printer, std::shared_ptr<DemoPrinter>& p, PrinterData& d)
    {
        if (printer.empty())
            return ERROR_INVALID_PRINTER_NAME;
        if (DWORD e = m_net->Resolve(printer, p))
            return e;
        return m_net->PrinterInfo(p->sFullName, d);
    }

    std::shared_ptr<CDemoNetwork> m_net;
    std::mutex m_mutex; // everything below
    // A server that never had its settings changed: this.
    static constexpr ServerSettings kDefaultSettings{true, false, false, false, true, false};

    // The server a name means ("" for this computer's), once it lets us in.
    DWORD Server(const std::string& name, DemoServer*& out)
    {
        out = m_net->FindServer(name);
        if (out == nullptr)
            return name.find('\\', 2) != std::string::npos ? ERROR_INVALID_NAME : ERROR_BAD_NETPATH;
        return m_net->CheckAccess(*out);
    }

    std::map<std::string, PrinterExtra> m_extra;
    std::map<std::string, ServerSettings> m_settings;          // by server name
    std::map<std::string, std::vector<std::string>> m_members; // of each class
};

} // namespace

// Creates the interface on the first call. call_once makes simultaneous first calls wait for the
// same object, so all callers share one set of settings. The backend keeps ownership; callers must
// not delete the pointer.
CSpoolerAdmin* CDemoBackend::Admin()
{
    std::call_once(m_adminOnce, [this] { m_admin = std::make_unique<CDemoAdmin>(m_net); });
    return m_admin.get();
}

} // namespace presslet::spooler::demo
