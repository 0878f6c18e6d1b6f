// SPDX-License-Identifier: Apache-2.0
// What kind of IPP server a server is, learned from its answers on first
// contact, never from its name: cupsd (queues at /printers/, jobs at
// /jobs/, one subscription for the whole server), a printer application
// with several printers (PAPPL: each printer at the path its
// printer-uri-supported names, a system object at /ipp/system), a single
// IPP Everywhere printer (/ipp/print), or a server with no printer list
// this side can read. It sends nothing: the server object hands it the
// answers, so its rules are tried without a server.
#pragma once

#include <cups/cups.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace presslet::spooler::ipp {

class CIppServerKind
{
public:
    enum class Kind {
        Unknown,     // not asked yet, or the server did not answer
        Cupsd,       // takes /printers/NAME and /jobs/
        Application, // several printers, each at its own URI; a system object
        Printer,     // one printer, at its own URI
        NoList,      // answered, but neither list nor printer could be read
    };

    Kind Get() const;
    bool Known() const { return Get() != Kind::Unknown; }
    // Whether printers are reached at the URIs they name rather than
    // CUPS's paths: job commands go to the printer with a job-id.
    bool Direct() const;

    // A CUPS-Get-Printers answer (without printer-uri). The server is cupsd
    // when a printer lists a CUPS operation among operations-supported, or
    // none lists any (what cupsd did before it said); otherwise a printer
    // application.
    void TakePrinterList(ipp_t* response);
    // A Get-Printer-Attributes answer of the one printer at askedResource.
    void TakeSinglePrinter(ipp_t* response, const std::string& askedResource);
    void TakeNoList();

    // The resource path requests for queue go to; empty for a printer of a
    // direct server that the last answer did not name.
    std::string Resource(const std::string& queue) const;
    // The queue (printer-name) at the path a URI names (events,
    // job-printer-uri); empty when no printer of a direct server is there.
    std::string QueueAtUri(const std::string& uri) const;
    // Printer names of a direct server, in the order of the answer's keys.
    std::vector<std::string> Queues() const;
    // Whether queue offers op; true where the server did not say.
    bool Supports(const std::string& queue, int op) const;

    // The path part of an ipp or ipps URI ("/ipp/print/Label1").
    static std::string PathOf(const std::string& uri);

private:
    struct Entry {
        std::string name;
        std::string resource;
        std::set<int> ops;
        bool opsKnown = false;
    };
    void Store(std::vector<Entry> entries, Kind kind);

    mutable std::mutex m_mutex; // Supports is asked from the window's thread
    Kind m_kind = Kind::Unknown;
    std::map<std::string, Entry> m_printers; // by lower-case printer-name
};

} // namespace presslet::spooler::ipp
