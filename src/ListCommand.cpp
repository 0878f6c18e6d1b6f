#include "src/ListCommand.h"

#include <strings.h>

#include <iomanip>
#include <string>
#include <vector>

#include "Shared/include/Job.h"
#include "core/Printer.h"
#include "core/PrinterEnum.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Mpr.h"
#include "platform/win32/SpoolerBackend.h"

namespace {

std::string ErrorText(DWORD dwError)
{
    char text[256] = "";
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError,
                       0, text, sizeof text, nullptr) == 0)
        return "error " + std::to_string(dwError);
    return text;
}

// Servers of the network, found by walking its containers.
void CollectServers(NETRESOURCEA* parent, std::vector<std::string>& servers, int depth)
{
    if (depth > 4)
        return;
    HANDLE hEnum = nullptr;
    if (WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, parent, &hEnum) != NO_ERROR)
        return;
    std::vector<BYTE> buffer(16384);
    for (;;) {
        DWORD count = 0xFFFFFFFF;
        DWORD size = static_cast<DWORD>(buffer.size());
        DWORD rc = WNetEnumResourceA(hEnum, &count, buffer.data(), &size);
        if (rc == ERROR_MORE_DATA) {
            buffer.resize(size);
            continue;
        }
        if (rc != NO_ERROR)
            break;
        auto* items = reinterpret_cast<NETRESOURCEA*>(buffer.data());
        // The recursion reuses nothing of this buffer, but keep owned copies
        // of the names so the records stay valid while we descend.
        std::vector<NETRESOURCEA> records(items, items + count);
        std::vector<std::string> remote;
        for (const auto& r : records)
            remote.push_back(r.lpRemoteName ? r.lpRemoteName : "");
        for (DWORD i = 0; i < count; ++i) {
            NETRESOURCEA r = records[i];
            r.lpRemoteName = remote[i].data();
            r.lpLocalName = r.lpComment = r.lpProvider = nullptr;
            if (r.dwDisplayType == RESOURCEDISPLAYTYPE_SERVER)
                servers.push_back(remote[i]);
            else if (r.dwUsage & RESOURCEUSAGE_CONTAINER)
                CollectServers(&r, servers, depth + 1);
        }
    }
    WNetCloseEnum(hEnum);
}

bool EnumServerPrinters(const std::string& server, std::vector<std::string>& names, DWORD& dwError)
{
    std::string arg = server;
    DWORD needed = 0, returned = 0;
    if (EnumPrintersA(PRINTER_ENUM_NAME, arg.data(), 2, nullptr, 0, &needed, &returned))
        return true; // nothing to list
    dwError = GetLastError();
    if (dwError != ERROR_INSUFFICIENT_BUFFER)
        return false;
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersA(PRINTER_ENUM_NAME, arg.data(), 2, buffer.data(), needed, &needed,
                       &returned)) {
        dwError = GetLastError();
        return false;
    }
    auto* info = reinterpret_cast<PRINTER_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i)
        if (info[i].pPrinterName)
            names.push_back(info[i].pPrinterName);
    return true;
}

void ListPrinter(std::ostream& out, const std::string& name)
{
    CPrinter printer(name, TRUE);
    if (printer.IsValid())
        printer.GetPrinter();
    std::string status = printer.GetStatusText();
    out << "  " << std::left << std::setw(34) << name << " " << std::setw(40)
        << (status.empty() ? std::string("Ready") : status);
    if (!printer.IsValid()) {
        out << " (" << ErrorText(printer.m_dwLastError) << ")\n";
        return;
    }
    out << " jobs: " << printer.GetPrinterInfo().cJobs << "\n";

    CPrinterJobs jobs(name);
    DWORD n = jobs.GetCount();
    const JOB_INFO_2* info = nullptr;
    for (DWORD i = 0; i < n && jobs.GetNextJobInfo(&info); ++i) {
        CJob job(printer, 0xFFFFFFFF);
        job.InitFrom(*info);
        const JOB_INFO_2& ji = job.GetJobInfo();
        std::string jobStatus = job.GetStatusText();
        out << "      #" << std::left << std::setw(5) << ji.JobId << " " << std::setw(28)
            << (ji.pDocument ? ji.pDocument : "") << " " << std::setw(10)
            << (ji.pUserName ? ji.pUserName : "") << " " << std::setw(28)
            << (jobStatus.empty() ? std::string("Queued") : jobStatus) << " " << std::setw(11)
            << FormatJobSize(ji.Size) << " " << job.GetSubmittedText() << "\n";
    }
}

} // namespace

int RunList(std::ostream& out)
{
    auto* backend = presslet::spooler::ActiveBackend();
    if (!backend) {
        out << "presslet: no spooler backend\n";
        return 1;
    }
    out << "Spooler: " << backend->Name() << " (" << backend->Description() << ")\n";
    if (std::string(backend->Name()) == "demo")
        out << "This is a simulated print network: no real printer is reached.\n";

    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD cch = sizeof computer;
    GetComputerNameA(computer, &cch);

    out << "\nThis computer (" << computer << ")\n";
    CPrinterEnum local;
    if (local.Enumerate(computer)) {
        std::string name;
        while (local.GetNext(name))
            ListPrinter(out, name);
    } else {
        // Tell an empty list from a spooler that did not answer.
        DWORD needed = 0, returned = 0;
        DWORD dwError = ERROR_SUCCESS;
        if (!EnumPrintersA(PRINTER_ENUM_LOCAL, computer, 2, nullptr, 0, &needed, &returned))
            dwError = GetLastError();
        if (dwError == ERROR_SUCCESS || dwError == ERROR_INSUFFICIENT_BUFFER)
            out << "  (no printers)\n";
        else
            out << "  " << ErrorText(dwError) << "\n";
    }

    std::vector<std::string> servers;
    CollectServers(nullptr, servers, 0);
    const std::string self = std::string("\\\\") + computer;
    for (const auto& server : servers) {
        // This computer is listed above already.
        if (strcasecmp(server.c_str(), self.c_str()) == 0)
            continue;
        out << "\nServer " << server << "\n";
        std::vector<std::string> names;
        DWORD dwError = 0;
        if (!EnumServerPrinters(server, names, dwError)) {
            out << "  " << ErrorText(dwError) << "\n";
            continue;
        }
        if (names.empty())
            out << "  (no printers)\n";
        for (const auto& name : names)
            ListPrinter(out, name);
    }
    return 0;
}
