// SPDX-License-Identifier: Apache-2.0
// Administration of the print servers the console watches beyond what
// PRINTER_INFO_2 carries: a printer's policies and access list, its job
// defaults with the values it supports, a server's own settings, and the
// devices and drivers a new printer can use. A printer is named as it is
// opened (a bare name on this computer's server, "\\server\name" on
// another); a server as "\\server", or empty for this computer's own.
//
// Every call returns a Win32 error number (0 for success); calls that send a
// change fill sMessage with the server's own words when it refuses.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Win32Types.h"

namespace presslet::spooler {

// Who may print to a printer.
enum class AccessMode { Everyone, OnlyListed, AllButListed };

struct PrinterAdminData {
    std::string sMakeModel;
    std::string sDevice; // without any password in it
    std::string sStateMessage;
    bool bAccepting = true;
    bool bShared = false;
    std::string sErrorPolicy, sOpPolicy;
    std::vector<std::string> errorPolicies, opPolicies;
    std::string sBannerStart, sBannerEnd;
    std::vector<std::string> banners;
    AccessMode access = AccessMode::Everyone;
    std::vector<std::string> users;
};

// What to change; unset members stay as they are. One request carries all
// of it.
struct PrinterAdminChange {
    std::optional<std::string> Comment, Location;
    std::optional<bool> Shared, Accepting;
    std::optional<std::string> ErrorPolicy, OpPolicy, BannerStart, BannerEnd;
    std::optional<std::pair<AccessMode, std::vector<std::string>>> Access;
    // The device URI (with whatever credentials it needs), and the driver:
    // a DriverData's sName, or kDriverless for a device spoken to over IPP.
    std::optional<std::string> Device, Driver;

    bool Empty() const
    {
        return !Comment && !Location && !Shared && !Accepting && !ErrorPolicy && !OpPolicy &&
               !BannerStart && !BannerEnd && !Access && !Device && !Driver;
    }
};

struct OptionChoice {
    std::string sValue, sLabel;
};

// One job default and the values the printer supports for it.
struct PrinterOption {
    std::string sKeyword; // "sides", "media", ... or a driver's own option
    std::string sLabel;
    bool bDriver = false; // from the driver description
    // A number in [nMin, nMax] (copies) instead of a list of choices.
    bool bRange = false;
    int nMin = 1, nMax = 1;
    std::vector<OptionChoice> choices;
    std::string sDefault;
};

// Settings of this computer's print server.
struct ServerSettings {
    bool bSharePrinters = false;
    bool bRemoteAny = false; // printing from the Internet
    bool bRemoteAdmin = false;
    bool bUserCancelAny = false;
    bool bJobHistory = false;
    bool bDebugLogging = false;
    bool operator==(const ServerSettings& o) const
    {
        return bSharePrinters == o.bSharePrinters && bRemoteAny == o.bRemoteAny &&
               bRemoteAdmin == o.bRemoteAdmin && bUserCancelAny == o.bUserCancelAny &&
               bJobHistory == o.bJobHistory && bDebugLogging == o.bDebugLogging;
    }
};

struct DeviceData {
    std::string sUri; // without any password in it
    std::string sInfo, sMakeModel;
    bool bNetwork = false;
    bool bIpp = false; // answers IPP, so it can be driven without a driver
};

struct DriverData {
    std::string sName; // what a new printer names as its driver
    std::string sMakeModel;
};

struct NewPrinterData {
    std::string sName, sDevice, sComment, sLocation;
    // A driver's sName, or kDriverless for a printer driven over IPP alone.
    std::string sDriver;
    bool bShared = false;
};

// What makes a queue what it is: enough to make the same queue again on
// another server or under another name. Dates, states and jobs are not part
// of it.
struct PrinterDefinition {
    std::string sName; // bare queue name on its server
    bool bClass = false;
    std::vector<std::string> members; // a class's printers, bare names
    std::string sComment, sLocation;
    std::string sDevice; // never with credentials
    // The server's device URI carried credentials, left out of sDevice:
    // whoever makes the queue again must supply them.
    bool bDeviceCredentialsDropped = false;
    std::string sMakeModel;
    std::string sPpd; // the queue's driver description as text; empty: none
    // Job defaults the server keeps beyond the driver description
    // ("sides-default", "media-default", ...), as IPP keyword and value.
    std::vector<std::pair<std::string, std::string>> defaults;
    bool bShared = false;
    std::string sErrorPolicy, sOpPolicy;
    std::string sBannerStart, sBannerEnd;
    AccessMode access = AccessMode::Everyone;
    std::vector<std::string> users;
};

class CSpoolerAdmin
{
public:
    static constexpr const char* kDriverless = "everywhere";

    virtual ~CSpoolerAdmin() = default;

    virtual DWORD GetPrinterAdmin(const std::string& printer, PrinterAdminData& out) = 0;
    virtual DWORD SetPrinterAdmin(const std::string& printer, const PrinterAdminChange& change,
                                  std::string& sMessage) = 0;

    virtual DWORD GetPrinterOptions(const std::string& printer,
                                    std::vector<PrinterOption>& out) = 0;
    // (keyword, value) pairs written as the printer's defaults.
    virtual DWORD SetPrinterDefaults(const std::string& printer,
                                     const std::vector<std::pair<std::string, std::string>>& values,
                                     std::string& sMessage) = 0;

    virtual DWORD GetServerSettings(const std::string& server, ServerSettings& out) = 0;
    virtual DWORD SetServerSettings(const std::string& server, const ServerSettings& settings,
                                    std::string& sMessage) = 0;

    virtual DWORD EnumDevices(const std::string& server, std::vector<DeviceData>& out) = 0;
    virtual DWORD EnumDrivers(const std::string& server, std::vector<DriverData>& out) = 0;
    // ERROR_INVALID_PRINTER_NAME when the server's naming rules refuse name.
    virtual DWORD CheckPrinterName(const std::string& server, const std::string& name) = 0;
    virtual DWORD AddPrinter(const std::string& server, const NewPrinterData& printer,
                             std::string& sMessage) = 0;
    // Makes printer its server's own default (for every user without a
    // choice of their own).
    virtual DWORD SetServerDefault(const std::string& printer, std::string& sMessage) = 0;

    // A printer class of a server: the printers it hands its jobs to (bare
    // queue names of that server).
    virtual DWORD GetClassMembers(const std::string& cls, std::vector<std::string>& out) = 0;
    // Makes cls hand its jobs to exactly members, making the class when it
    // does not exist yet; members must not be empty.
    virtual DWORD SetClassMembers(const std::string& cls, const std::vector<std::string>& members,
                                  std::string& sMessage) = 0;
    virtual DWORD DeleteClass(const std::string& cls, std::string& sMessage) = 0;

    // Everything PrinterDefinition holds about printer (a printer or a
    // class). The device comes without credentials; the definition says
    // when there were some.
    virtual DWORD GetPrinterDefinition(const std::string& printer, PrinterDefinition& out) = 0;
    // Makes queue def.sName on server ("\\server", empty for this
    // computer's) as def describes it; an existing queue of that name is
    // changed to match. The device is taken as it stands.
    virtual DWORD AddPrinterFromDefinition(const std::string& server, const PrinterDefinition& def,
                                           std::string& sMessage) = 0;
    // Every job of from that has not started printing goes to to, another
    // queue of the same server (bare, or named as from is).
    virtual DWORD MoveJobs(const std::string& from, const std::string& to,
                           std::string& sMessage) = 0;
    // Deletes a printer or a class; its jobs go with it.
    virtual DWORD DeletePrinter(const std::string& printer, std::string& sMessage) = 0;

    // The servers a new printer can be added to besides this computer's
    // own ("\\server" names): every server the Network tab lists.
    virtual std::vector<std::string> AdministeredServers() = 0;
};

} // namespace presslet::spooler
