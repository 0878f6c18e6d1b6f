// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/SpoolBuffers.h"

#include <cstring>

#include "platform/win32/Kernel.h"

namespace presslet::spooler::detail {

// Drops the handle's share of the printer, which lives on while anyone else holds a pointer to it.
CPrinterHandleObject::~CPrinterHandleObject() = default;

// The result is a shared owner, so the printer stays valid for the caller even if the handle is
// closed meanwhile.
std::shared_ptr<CBackendPrinter> PrinterFromHandle(HANDLE hPrinter)
{
    auto obj = win32::ReferenceObjectAs<CPrinterHandleObject>(hPrinter);
    if (!obj || !obj->m_printer) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return obj->m_printer;
}

// Does no bounds check: the size test in PackRecords must have passed first. An empty string still
// takes one byte and gives a non-null pointer, unlike a missing one.
LPSTR CStringPacker::Put(const OptString& s)
{
    if (!s)
        return nullptr;
    char* p = m_next;
    // The length must match StringBytes, or the strings would overrun the measured area; "abc"
    // takes 4 bytes in both.
    std::memcpy(p, s->c_str(), s->size() + 1);
    m_next += s->size() + 1;
    return p;
}

namespace {

// Records are built on the stack and copied in, so a caller buffer of any
// alignment is written safely.
template <class Info> void Store(const Info& info, BYTE* record)
{
    // The string pointers inside stay valid after the copy because they point into the caller's
    // buffer, not into the stack record.
    std::memcpy(record, &info, sizeof(Info));
}

// Flag the spooler gives printer entries of a level-1 list.
constexpr DWORD kPrinterEnumIcon8 = 0x00800000;

// "name,driver,location", the description of a level-1 printer entry.
OptString PrinterDescription(const PrinterData& p)
{
    // Missing parts become empty but keep their commas: name "Lab", no driver and location "Hall"
    // give "Lab,,Hall".
    std::string s = p.PrinterName.value_or("");
    s += ',';
    s += p.DriverName.value_or("");
    s += ',';
    s += p.Location.value_or("");
    return s;
}

// Each kind of record names its strings once, in Fill: run with a counter it
// gives the bytes the strings take, run with a packer it writes them.
struct Printer1 {
    using Data = PrinterData;
    using Info = PRINTER_INFO_1A;
    template <class Sink> static void Fill(const PrinterData& p, PRINTER_INFO_1A& info, Sink& s)
    {
        info.Flags = kPrinterEnumIcon8;
        // The description is a temporary, which is fine because the packer copies its bytes before
        // the statement ends.
        info.pDescription = s.Put(PrinterDescription(p));
        info.pName = s.Put(p.PrinterName);
        info.pComment = s.Put(p.Comment);
    }
};

struct Printer2 {
    using Data = PrinterData;
    using Info = PRINTER_INFO_2A;
    template <class Sink> static void Fill(const PrinterData& p, PRINTER_INFO_2A& info, Sink& s)
    {
        info.pServerName = s.Put(p.ServerName);
        info.pPrinterName = s.Put(p.PrinterName);
        info.pShareName = s.Put(p.ShareName);
        info.pPortName = s.Put(p.PortName);
        info.pDriverName = s.Put(p.DriverName);
        info.pComment = s.Put(p.Comment);
        info.pLocation = s.Put(p.Location);
        // Stays null because the sinks measure and store strings only; other data here would need
        // space counted in both passes.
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
    }
};

struct Job1 {
    using Data = JobData;
    using Info = JOB_INFO_1A;
    template <class Sink> static void Fill(const JobData& j, JOB_INFO_1A& info, Sink& s)
    {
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
    }
};

struct Job2 {
    using Data = JobData;
    using Info = JOB_INFO_2A;
    template <class Sink> static void Fill(const JobData& j, JOB_INFO_2A& info, Sink& s)
    {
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
    }
};

template <class Kind> std::size_t StringsOf(const typename Kind::Data& d)
{
    // Zeroed first, so that a field Fill does not set never carries stack garbage to the caller.
    typename Kind::Info info{};
    CStringCounter counter;
    Kind::Fill(d, info, counter);
    return counter.Bytes();
}

// The packer is shared by the whole array, so each record's strings follow those of the one
// before. With 8-byte pointers, two level-1 printers named "P" with nothing else set take 2 * 32
// record bytes; their strings ("P,," and "P", 6 bytes) start at offsets 64 and 70, 76 bytes in
// all.
template <class Kind> void WriteOf(const typename Kind::Data& d, BYTE* record, CStringPacker& s)
{
    typename Kind::Info info{};
    Kind::Fill(d, info, s);
    Store(info, record);
}

// The initialisers follow the member order of RecordLayout. The record size is also the array
// stride, so it must be the sizeof of the structure callers index by.
template <class Kind>
const RecordLayout<typename Kind::Data> kLayout{sizeof(typename Kind::Info), StringsOf<Kind>,
                                                WriteOf<Kind>};

} // namespace

// The layout has static lifetime and needs no release. Check for null before dereferencing it for
// PackRecords, which takes a reference.
const RecordLayout<PrinterData>* PrinterLayout(DWORD level)
{
    return level == 1 ? &kLayout<Printer1> : level == 2 ? &kLayout<Printer2> : nullptr;
}

const RecordLayout<JobData>* JobLayout(DWORD level)
{
    // Levels 1 and 2 are served; any other, such as 0 or 3, gives null.
    return level == 1 ? &kLayout<Job1> : level == 2 ? &kLayout<Job2> : nullptr;
}

} // namespace presslet::spooler::detail
