#include "platform/win32/SpoolBuffers.h"

#include <cstring>

#include "platform/win32/Kernel.h"

namespace presslet::spooler::detail {

CPrinterHandleObject::~CPrinterHandleObject() = default;

std::shared_ptr<CBackendPrinter> PrinterFromHandle(HANDLE hPrinter)
{
    auto obj = win32::ReferenceObjectAs<CPrinterHandleObject>(hPrinter);
    if (!obj || !obj->m_printer) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return obj->m_printer;
}

LPSTR CStringPacker::Put(const OptString& s)
{
    if (!s)
        return nullptr;
    char* p = m_next;
    std::memcpy(p, s->c_str(), s->size() + 1);
    m_next += s->size() + 1;
    return p;
}

namespace {

// Records are built on the stack and copied in, so a caller buffer of any
// alignment is written safely.
template <class Info> void Store(const Info& info, BYTE* record)
{
    std::memcpy(record, &info, sizeof(Info));
}

// Flag the spooler gives printer entries of a level-1 list.
constexpr DWORD kPrinterEnumIcon8 = 0x00800000;

// "name,driver,location", the description of a level-1 printer entry.
OptString PrinterDescription(const PrinterData& p)
{
    std::string s = p.PrinterName.value_or("");
    s += ',';
    s += p.DriverName.value_or("");
    s += ',';
    s += p.Location.value_or("");
    return s;
}

std::size_t Printer1Strings(const PrinterData& p)
{
    return StringBytes(PrinterDescription(p)) + StringBytes(p.PrinterName) + StringBytes(p.Comment);
}

void WritePrinter1(const PrinterData& p, BYTE* record, CStringPacker& s)
{
    PRINTER_INFO_1A info{};
    info.Flags = kPrinterEnumIcon8;
    info.pDescription = s.Put(PrinterDescription(p));
    info.pName = s.Put(p.PrinterName);
    info.pComment = s.Put(p.Comment);
    Store(info, record);
}

std::size_t Printer2Strings(const PrinterData& p)
{
    return StringBytes(p.ServerName) + StringBytes(p.PrinterName) + StringBytes(p.ShareName) +
           StringBytes(p.PortName) + StringBytes(p.DriverName) + StringBytes(p.Comment) +
           StringBytes(p.Location) + StringBytes(p.SepFile) + StringBytes(p.PrintProcessor) +
           StringBytes(p.Datatype) + StringBytes(p.Parameters);
}

void WritePrinter2(const PrinterData& p, BYTE* record, CStringPacker& s)
{
    PRINTER_INFO_2A info{};
    info.pServerName = s.Put(p.ServerName);
    info.pPrinterName = s.Put(p.PrinterName);
    info.pShareName = s.Put(p.ShareName);
    info.pPortName = s.Put(p.PortName);
    info.pDriverName = s.Put(p.DriverName);
    info.pComment = s.Put(p.Comment);
    info.pLocation = s.Put(p.Location);
    info.pDevMode = nullptr;
    info.pSepFile = s.Put(p.SepFile);
    info.pPrintProcessor = s.Put(p.PrintProcessor);
    info.pDatatype = s.Put(p.Datatype);
    info.pParameters = s.Put(p.Parameters);
    info.pSecurityDescriptor = nullptr;
    info.Attributes = p.Attributes;
    info.Priority = p.Priority;
    info.DefaultPriority = p.DefaultPriority;
    info.StartTime = p.StartTime;
    info.UntilTime = p.UntilTime;
    info.Status = p.Status;
    info.cJobs = p.cJobs;
    info.AveragePPM = p.AveragePPM;
    Store(info, record);
}

std::size_t Job1Strings(const JobData& j)
{
    return StringBytes(j.PrinterName) + StringBytes(j.MachineName) + StringBytes(j.UserName) +
           StringBytes(j.Document) + StringBytes(j.Datatype) + StringBytes(j.StatusText);
}

void WriteJob1(const JobData& j, BYTE* record, CStringPacker& s)
{
    JOB_INFO_1A info{};
    info.JobId = j.JobId;
    info.pPrinterName = s.Put(j.PrinterName);
    info.pMachineName = s.Put(j.MachineName);
    info.pUserName = s.Put(j.UserName);
    info.pDocument = s.Put(j.Document);
    info.pDatatype = s.Put(j.Datatype);
    info.pStatus = s.Put(j.StatusText);
    info.Status = j.Status;
    info.Priority = j.Priority;
    info.Position = j.Position;
    info.TotalPages = j.TotalPages;
    info.PagesPrinted = j.PagesPrinted;
    info.Submitted = j.Submitted;
    Store(info, record);
}

std::size_t Job2Strings(const JobData& j)
{
    return StringBytes(j.PrinterName) + StringBytes(j.MachineName) + StringBytes(j.UserName) +
           StringBytes(j.Document) + StringBytes(j.NotifyName) + StringBytes(j.Datatype) +
           StringBytes(j.PrintProcessor) + StringBytes(j.Parameters) + StringBytes(j.DriverName) +
           StringBytes(j.StatusText);
}

void WriteJob2(const JobData& j, BYTE* record, CStringPacker& s)
{
    JOB_INFO_2A info{};
    info.JobId = j.JobId;
    info.pPrinterName = s.Put(j.PrinterName);
    info.pMachineName = s.Put(j.MachineName);
    info.pUserName = s.Put(j.UserName);
    info.pDocument = s.Put(j.Document);
    info.pNotifyName = s.Put(j.NotifyName);
    info.pDatatype = s.Put(j.Datatype);
    info.pPrintProcessor = s.Put(j.PrintProcessor);
    info.pParameters = s.Put(j.Parameters);
    info.pDriverName = s.Put(j.DriverName);
    info.pDevMode = nullptr;
    info.pStatus = s.Put(j.StatusText);
    info.pSecurityDescriptor = nullptr;
    info.Status = j.Status;
    info.Priority = j.Priority;
    info.Position = j.Position;
    info.StartTime = j.StartTime;
    info.UntilTime = j.UntilTime;
    info.TotalPages = j.TotalPages;
    info.Size = j.Size;
    info.Submitted = j.Submitted;
    info.Time = j.Time;
    info.PagesPrinted = j.PagesPrinted;
    Store(info, record);
}

const RecordLayout<PrinterData> kPrinter1{sizeof(PRINTER_INFO_1A), Printer1Strings, WritePrinter1};
const RecordLayout<PrinterData> kPrinter2{sizeof(PRINTER_INFO_2A), Printer2Strings, WritePrinter2};
const RecordLayout<JobData> kJob1{sizeof(JOB_INFO_1A), Job1Strings, WriteJob1};
const RecordLayout<JobData> kJob2{sizeof(JOB_INFO_2A), Job2Strings, WriteJob2};

} // namespace

const RecordLayout<PrinterData>* PrinterLayout(DWORD level)
{
    return level == 1 ? &kPrinter1 : level == 2 ? &kPrinter2 : nullptr;
}

const RecordLayout<JobData>* JobLayout(DWORD level)
{
    return level == 1 ? &kJob1 : level == 2 ? &kJob2 : nullptr;
}

} // namespace presslet::spooler::detail
