// SPDX-License-Identifier: Apache-2.0
// The seam between the spooler entry points and the print system behind
// them. A backend speaks in owned C++ values; the entry points do the
// argument checks and pack the platform's caller buffers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/Mpr.h"
#include "platform/win32/WinSpool.h"

namespace presslet::spooler {

using OptString = std::optional<std::string>;

// PRINTER_INFO_2 with owned strings (nullopt where the spooler gives none).
struct PrinterData {
    OptString ServerName, PrinterName, ShareName, PortName, DriverName, Comment, Location, SepFile,
        PrintProcessor, Datatype, Parameters;
    DWORD Attributes = 0, Priority = 0, DefaultPriority = 0, StartTime = 0, UntilTime = 0,
          Status = 0, cJobs = 0, AveragePPM = 0;
};

// JOB_INFO_2 with owned strings. Submitted is universal time.
struct JobData {
    DWORD JobId = 0;
    OptString PrinterName, MachineName, UserName, Document, NotifyName, Datatype, PrintProcessor,
        Parameters, DriverName, StatusText;
    DWORD Status = 0, Priority = 0, Position = 0, StartTime = 0, UntilTime = 0, TotalPages = 0,
          Size = 0, Time = 0, PagesPrinted = 0;
    SYSTEMTIME Submitted{};
};

// A job the server has finished with (completed, cancelled or aborted), as
// it keeps it in its history. data.Status carries JOB_STATUS_DELETED with
// JOB_STATUS_PRINTED (completed), JOB_STATUS_ERROR (aborted) or neither
// (cancelled).
struct FinishedJobData {
    JobData data;
    SYSTEMTIME Completed{}; // universal time; all zero when unknown
    // Whether the server kept the job's files, so that it can print the job
    // again.
    bool bFilesKept = false;
};

struct NetResourceData {
    DWORD dwScope = 0, dwType = 0, dwDisplayType = 0, dwUsage = 0;
    OptString LocalName, RemoteName, Comment, Provider;
};

// A browsable container of the global network (a network, domain or
// server) of the given provider; an empty comment is left out.
NetResourceData ContainerResource(DWORD display, const std::string& remote,
                                  const std::string& comment, const std::string& provider);

class CNotifyChannel;
class CSpoolerAdmin;

// The fields of a level-2 job update, as a backend says which it can change.
constexpr DWORD JOB_FIELD_NOTIFY_NAME = 0x1;
constexpr DWORD JOB_FIELD_POSITION = 0x2;
constexpr DWORD JOB_FIELD_PRIORITY = 0x4;
constexpr DWORD JOB_FIELD_TIMES = 0x8; // start and until time
constexpr DWORD JOB_FIELDS_ALL = 0xF;

// One open printer handle of a backend.
class CBackendPrinter
{
public:
    virtual ~CBackendPrinter();

    // The name the printer was opened by.
    virtual std::string Name() const = 0;
    // Every call returns a Win32 error number (0 for success).
    virtual DWORD GetPrinter(PrinterData& out) = 0;
    // Level 0 runs Command; level 2 applies the settable fields of *info.
    virtual DWORD SetPrinter(DWORD level, const PrinterData* info, DWORD command) = 0;
    // Jobs in queue order, from position firstJob, at most noJobs of them.
    virtual DWORD EnumJobs(DWORD firstJob, DWORD noJobs, std::vector<JobData>& out) = 0;
    virtual DWORD GetJob(DWORD jobId, JobData& out) = 0;
    // Level 0 runs Command; level 2 applies *info (priority, position,
    // notify name, start and until time).
    virtual DWORD SetJob(DWORD jobId, DWORD level, const JobData* info, DWORD command) = 0;
    // Which JOB_FIELD_ bits a level-2 SetJob of this printer can change.
    virtual DWORD SettableJobFields() const { return JOB_FIELDS_ALL; }
    // Whether the printer takes a printer command (PRINTER_CONTROL_, job
    // false) or a job command (JOB_CONTROL_); when not, *pWhy says why, for
    // people. Such a command fails with ERROR_NOT_SUPPORTED, unsent.
    virtual bool TakesCommand(bool /*job*/, DWORD /*command*/, std::string* /*pWhy*/) const
    {
        return true;
    }
    // A line for people about how changes of this printer reach the
    // console, when not as usual ("Live updates by polling: ..."); empty
    // otherwise.
    virtual std::string FollowNote() const { return std::string(); }
    // The printer's own URI where it is not the one its name makes by the
    // usual pattern (a printer reached directly); empty otherwise.
    virtual std::string OwnUri() const { return std::string(); }
    // Opened for a listing without asking the queue's own rules, which are
    // asked before the first command (CSpoolerBackend::SetListingOpens).
    virtual bool AccessDeferred() const { return false; }
    virtual DWORD DeletePrinter() = 0;
    // Sends the server's own test page to this printer; *pJobId gets the
    // new job's number.
    virtual DWORD PrintTestPage(DWORD* /*pJobId*/) { return ERROR_NOT_SUPPORTED; }
    // Moves a job of this printer to another printer of the same server,
    // named as it would be opened; the job keeps its number.
    virtual DWORD MoveJob(DWORD /*jobId*/, const std::string& /*target*/)
    {
        return ERROR_NOT_SUPPORTED;
    }
    // The finished jobs of this printer, newest first, from the index first
    // (0: the newest), at most count of them.
    virtual DWORD EnumFinishedJobs(DWORD /*first*/, DWORD /*count*/,
                                   std::vector<FinishedJobData>& out)
    {
        out.clear();
        return ERROR_NOT_SUPPORTED;
    }
    // From now until UnwatchChanges the backend posts every change of this
    // printer (and of its jobs) that the channel asks for into it.
    virtual DWORD WatchChanges(const std::shared_ptr<CNotifyChannel>& channel) = 0;
    virtual void UnwatchChanges(const std::shared_ptr<CNotifyChannel>& channel) = 0;
};

class CSpoolerBackend
{
public:
    virtual ~CSpoolerBackend();

    // Short name: "demo" or "ipp".
    virtual const char* Name() const = 0;
    // One line for people, for example "simulated print network".
    virtual std::string Description() const = 0;

    virtual DWORD OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA* defaults,
                              std::shared_ptr<CBackendPrinter>& out) = 0;
    // name: the server ("\\server") or empty for this computer.
    virtual DWORD EnumPrinters(DWORD flags, const std::string& name,
                               std::vector<PrinterData>& out) = 0;
    // serverName empty for this computer. The new printer is opened into out.
    virtual DWORD AddPrinter(const std::string& serverName, const PrinterData& info,
                             std::shared_ptr<CBackendPrinter>& out) = 0;
    // Credentials for the server that remoteName names.
    virtual DWORD AddConnection(const NetResourceData& resource, const char* password,
                                const char* userName, DWORD flags) = 0;
    // Children of parent (null for the top of the network).
    virtual DWORD EnumNetResources(const NetResourceData* parent, DWORD scope, DWORD type,
                                   DWORD usage, std::vector<NetResourceData>& out) = 0;
    // Whether the network's print servers were found by themselves the last
    // time the network was browsed (true before it was); when not, *pWhy
    // gets the reason, for people, or stays empty.
    virtual bool DiscoversServers(std::string* /*pWhy*/) const { return true; }
    // Administration of the print servers it reaches, or null where the
    // backend has none.
    virtual CSpoolerAdmin* Admin() { return nullptr; }
    // The network name ("\\host[:port]") of the server that answers for
    // this computer's spooler when it is reached over the network (it is
    // then among the network's servers too); empty otherwise.
    virtual std::string LocalServerName() const { return std::string(); }
    // A key for the server that holds the printer of this name: two names
    // with the same key are printers of one server (a job can move between
    // them). Empty when the name means nothing here.
    virtual std::string ServerKeyOf(const std::string& printerName);
    // Opens from here on only read what the servers list (presslet --list):
    // a backend may leave a queue's access check to the handle's first
    // command, where a queue that refuses us still refuses with the same
    // error. Off by default.
    virtual void SetListingOpens(bool /*on*/) {}
};

// The backend of this process, chosen once. Null until chosen; the entry
// points then fail with ERROR_NOT_SUPPORTED.
CSpoolerBackend* ActiveBackend();
// Makes backend the process's backend. Returns false (and keeps the old one)
// when a backend was already chosen.
bool SetActiveBackend(std::unique_ptr<CSpoolerBackend> backend);
// Drops the chosen backend; only for test fixtures that swap networks.
void ResetActiveBackend();

// The server's own words for the last failed call of this thread into the
// backend, beside the error number (empty when it gave none).
std::string LastServerMessage();
void SetLastServerMessage(std::string text);

// The test page, a move and the finished jobs on an open printer handle
// (see CBackendPrinter); each returns a Win32 error number. A move to a
// printer of another server is refused with ERROR_NOT_SAME_DEVICE.
DWORD PrintTestPage(HANDLE hPrinter, DWORD* pJobId);
DWORD MoveJob(HANDLE hPrinter, DWORD jobId, const std::string& target);
DWORD EnumFinishedJobs(HANDLE hPrinter, DWORD first, DWORD count,
                       std::vector<FinishedJobData>& out);
// Whether two printer names are printers of one server.
bool SameServer(const std::string& printerA, const std::string& printerB);

// The JOB_FIELD_ bits that a level-2 job update on an open printer handle
// can change; every field for a handle that is not a backend printer's.
DWORD SettableJobFields(HANDLE hPrinter);
// CBackendPrinter::TakesCommand and FollowNote of an open printer handle;
// true and empty for a handle that is not a backend printer's.
bool TakesCommand(HANDLE hPrinter, bool job, DWORD command, std::string* pWhy);
std::string FollowNote(HANDLE hPrinter);
std::string PrinterOwnUri(HANDLE hPrinter);
bool PrinterAccessDeferred(HANDLE hPrinter);

} // namespace presslet::spooler
