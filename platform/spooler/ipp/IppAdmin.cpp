// SPDX-License-Identifier: Apache-2.0
// Administration of the CUPS servers the backend reaches. Every call is an
// exchange of the named server's object: its connection, time limits and
// credentials, and never a password asked on a terminal.
#include <cups/adminutil.h>
#include <cups/cups.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <strings.h>
#include <unistd.h>

#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppMessage.h"
#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppRecords.h"
#include "platform/spooler/ipp/IppServer.h"
#include "platform/win32/SpoolerAdmin.h"
#include "platform/win32/TextMark.h"

namespace presslet::spooler::ipp {

namespace {

// Job defaults the pages offer, with people's names for their values.
struct Template {
    // The base IPP attribute name. GetPrinterOptions appends "-supported" and "-default" to it, so
    // an entry holds "media" and never "media-default"; SetPrinterDefaults appends "-default" in
    // the same way.
    const char* keyword;
    const char* label;
};
// The order of the rows is the order in which GetPrinterOptions lists the options. A keyword added
// here whose values are integers or enums must also be named in SetPrinterDefaults, which
// otherwise sends the value as a keyword.
const Template kTemplates[] = {
    {"copies", PRESSLET_TEXT_NOOP("JobOption", "Copies")},
    {"media", PRESSLET_TEXT_NOOP("JobOption", "Paper size")},
    {"sides", PRESSLET_TEXT_NOOP("JobOption", "Two-sided")},
    {"print-color-mode", PRESSLET_TEXT_NOOP("JobOption", "Colour")},
    {"print-quality", PRESSLET_TEXT_NOOP("JobOption", "Quality")},
    {"orientation-requested", PRESSLET_TEXT_NOOP("JobOption", "Orientation")},
    {"number-up", PRESSLET_TEXT_NOOP("JobOption", "Pages per side")},
};

// Looks for "keyword/value" in the table, then for the short name of a paper size, and falls back
// to the raw value, so a value unknown here still shows. The keyword is part of the key because
// the same number means different things: 3 is Draft for print-quality and Portrait for
// orientation-requested.
std::string ValueLabel(const std::string& keyword, const std::string& value)
{
    static const std::map<std::string, const char*> kLabels = {
        {"sides/one-sided", PRESSLET_TEXT_NOOP("JobOption", "Off")},
        {"sides/two-sided-long-edge", PRESSLET_TEXT_NOOP("JobOption", "Long edge")},
        {"sides/two-sided-short-edge", PRESSLET_TEXT_NOOP("JobOption", "Short edge")},
        {"print-color-mode/color", PRESSLET_TEXT_NOOP("JobOption", "Colour")},
        {"print-color-mode/monochrome", PRESSLET_TEXT_NOOP("JobOption", "Black and white")},
        {"print-color-mode/auto", PRESSLET_TEXT_NOOP("JobOption", "Automatic")},
        {"print-quality/3", PRESSLET_TEXT_NOOP("JobOption", "Draft")},
        {"print-quality/4", PRESSLET_TEXT_NOOP("JobOption", "Normal")},
        {"print-quality/5", PRESSLET_TEXT_NOOP("JobOption", "High")},
        {"orientation-requested/3", PRESSLET_TEXT_NOOP("JobOption", "Portrait")},
        {"orientation-requested/4", PRESSLET_TEXT_NOOP("JobOption", "Landscape")},
        {"orientation-requested/5", PRESSLET_TEXT_NOOP("JobOption", "Reverse landscape")},
        {"orientation-requested/6", PRESSLET_TEXT_NOOP("JobOption", "Reverse portrait")},
    };
    auto it = kLabels.find(keyword + "/" + value);
    if (it != kLabels.end())
        return it->second;
    // The server reports paper by its PWG name; iso_a4_210x297mm becomes "A4" here. Some sizes
    // have no PPD name, hence the test of m->ppd before it is turned into a string.
    if (keyword == "media")
        if (pwg_media_t* m = pwgMediaForPWG(value.c_str()); m && m->ppd)
            return m->ppd;
    return value;
}

// Value i of an attribute as text, in the form that the defaults are compared, shown and sent back
// in. The index must lie below ippGetCount. A range from 1 to 99 gives "1-99".
std::string AttrValue(ipp_attribute_t* a, int i)
{
    char buf[256];
    switch (ippGetValueTag(a)) {
    case IPP_TAG_INTEGER:
    case IPP_TAG_ENUM:
        return std::to_string(ippGetInteger(a, i));
    case IPP_TAG_BOOLEAN:
        return ippGetBoolean(a, i) ? "true" : "false";
    case IPP_TAG_RANGE: {
        int upper = 0;
        int lower = ippGetRange(a, i, &upper);
        std::snprintf(buf, sizeof buf, "%d-%d", lower, upper);
        return buf;
    }
    default: {
        // ippGetString gives null for a kind that is not a string, such as a resolution or a
        // collection, and that becomes empty text. JobDefaults therefore formats resolutions
        // itself instead of calling this.
        const char* s = ippGetString(a, i, nullptr);
        return s ? s : "";
    }
    }
}

// The driver description's own options: "*OpenUI *Name/Label: PickOne"
// blocks with their choices, and "*DefaultName: value".
std::vector<PrinterOption> ParsePpdOptions(std::istream& in)
{
    // Options the job defaults above already cover.
    static const char* const kCovered[] = {"PageSize", "PageRegion", "Duplex", "ColorModel"};
    std::vector<PrinterOption> out;
    std::map<std::string, std::string> defaults;
    std::string line;
    // The option whose block is being read, as a pointer into out. Appending to out can move its
    // elements, so the pointer is set again right after the push_back and not used between the
    // two.
    PrinterOption* open = nullptr;
    // Splits "Name/Label" at the first slash. The name goes to the second argument and the label
    // is the result; without a slash the name serves as both.
    auto label = [](const std::string& s, std::string& name) {
        auto slash = s.find('/');
        name = s.substr(0, slash);
        return slash == std::string::npos ? name : s.substr(slash + 1);
    };
    while (std::getline(in, line)) {
        // A description written with CR LF line ends keeps its CR after getline, and it would
        // otherwise end up in the values of the defaults.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 9, "*OpenUI *") == 0) {
            // In "*OpenUI *InputSlot/Media Source: PickOne" the prefix takes 9 characters and the
            // colon stands at 31, so the 22 characters between them are split into the name
            // InputSlot and the label Media Source.
            auto colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name;
            std::string text = label(line.substr(9, colon - 9), name);
            // A skipped option gets no entry in out, and its choice lines find no open option of
            // that keyword, so they are dropped as well.
            if (std::any_of(std::begin(kCovered), std::end(kCovered),
                            [&](const char* c) { return name == c; }))
                continue;
            PrinterOption o;
            o.sKeyword = name;
            o.sLabel = text;
            o.bDriver = true;
            out.push_back(o);
            open = &out.back();
        } else if (line.compare(0, 8, "*CloseUI") == 0) {
            open = nullptr;
        } else if (line.compare(0, 8, "*Default") == 0) {
            auto colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string value = line.substr(colon + 1);
            // The value is kept without the blanks after the colon. If it is nothing but blanks,
            // find_first_not_of gives npos and the erase empties it.
            value.erase(0, value.find_first_not_of(' '));
            // Collected by name rather than stored in the open option, because a default line may
            // stand before, inside or after the block it belongs to. "*DefaultInputSlot: Tray1" is
            // kept as InputSlot with the value Tray1.
            defaults[line.substr(8, colon - 8)] = value;
        } else if (open && line.size() > open->sKeyword.size() + 2 && line[0] == '*' &&
                   line.compare(1, open->sKeyword.size(), open->sKeyword) == 0 &&
                   line[open->sKeyword.size() + 1] == ' ') {
            // In "*Resolution 600dpi/600 DPI:" the keyword has 10 characters, so the choice starts
            // at 12; the colon at 26 leaves 26 - 10 - 2 = 14 characters, which split into the
            // value 600dpi and the label 600 DPI. Without a colon the rest of the line is the
            // choice.
            auto colon = line.find(':');
            std::string choice = line.substr(
                open->sKeyword.size() + 2,
                colon == std::string::npos ? std::string::npos : colon - open->sKeyword.size() - 2);
            std::string value;
            std::string text = label(choice, value);
            open->choices.push_back({value, text});
        }
    }
    // Done after the whole description is read, when both the defaults and the choices are
    // complete. An option without a default line takes its first choice.
    for (PrinterOption& o : out) {
        auto it = defaults.find(o.sKeyword);
        o.sDefault = it != defaults.end() ? it->second
                     : o.choices.empty()  ? std::string()
                                          : o.choices.front().sValue;
    }
    // An option with nothing to choose from cannot be offered. This also drops blocks whose choice
    // lines did not carry the option's keyword.
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const PrinterOption& o) { return o.choices.empty(); }),
              out.end());
    return out;
}

// Keeps no state but the backend. A method first turns the name into a server and perhaps a queue
// with PrinterOf or ServerOf, then does its requests inside one exchange with that server. Reads
// go to "/", changes to "/admin/" and job moves to "/jobs/". Methods with an sMessage clear it
// first and fill it with the server's text when a request fails, so a refusal decided locally
// mostly comes back with the error code alone.
class CIppAdmin : public CSpoolerAdmin
{
public:
    explicit CIppAdmin(CIppBackend& backend) : m_backend(backend) {}

    // The reply is kept in resp, outside the exchange, and taken apart once the exchange is over.
    // On an error out keeps what it held before.
    DWORD GetPrinterAdmin(const std::string& name, PrinterAdminData& out) override
    {
        std::shared_ptr<CIppServer> server;
        std::string printer;
        if (DWORD e = PrinterOf(name, server, printer))
            return e;
        static const char* const names[] = {"printer-make-and-model",
                                            "device-uri",
                                            "printer-state-message",
                                            "printer-is-accepting-jobs",
                                            "printer-is-shared",
                                            "printer-error-policy",
                                            "printer-error-policy-supported",
                                            "printer-op-policy",
                                            "printer-op-policy-supported",
                                            "job-sheets-default",
                                            "job-sheets-supported",
                                            "requesting-user-name-allowed",
                                            "requesting-user-name-denied"};
        CIppMessage resp;
        DWORD e = server->Exchange([&](CExchange& x) {
            return x.Send(PrinterRequest(x, IPP_OP_GET_PRINTER_ATTRIBUTES, printer, names,
                                         sizeof names / sizeof *names),
                          "/", &resp);
        });
        if (e)
            return e;
        // A successful answer without a printer group describes no printer, so it is reported like
        // an unknown name.
        auto groups = CIppRecords::Groups(resp.get(), IPP_TAG_PRINTER);
        if (groups.empty())
            return ERROR_INVALID_PRINTER_NAME;
        const CIppRecords& g = groups.front();
        out = PrinterAdminData();
        out.sMakeModel = g.String("printer-make-and-model");
        out.sDevice = CIppRecords::WithoutPassword(g.String("device-uri"));
        out.sStateMessage = g.String("printer-state-message");
        // A server that does not report the attribute is taken to accept jobs.
        out.bAccepting = g.Boolean("printer-is-accepting-jobs", true);
        out.bShared = g.Boolean("printer-is-shared");
        out.sErrorPolicy = g.String("printer-error-policy");
        out.errorPolicies = g.Strings("printer-error-policy-supported");
        out.sOpPolicy = g.String("printer-op-policy");
        out.opPolicies = g.Strings("printer-op-policy-supported");
        // The attribute holds up to two values, the sheet before the job and the one after it. A
        // missing one reads as "none".
        std::vector<std::string> sheets = g.Strings("job-sheets-default");
        out.sBannerStart = sheets.size() > 0 ? sheets[0] : "none";
        out.sBannerEnd = sheets.size() > 1 ? sheets[1] : "none";
        out.banners = g.Strings("job-sheets-supported");
        // "all" as the only allowed name and "none" as the only denied name are how a server
        // states that it has no restriction. The allowed list is looked at first: with allowed
        // {all} and denied {guest} the result is AllButListed with guest, while a real allowed
        // list wins over any denied one. With neither, the access stays as PrinterAdminData sets
        // it.
        std::vector<std::string> allowed = g.Strings("requesting-user-name-allowed");
        std::vector<std::string> denied = g.Strings("requesting-user-name-denied");
        if (!allowed.empty() && allowed != std::vector<std::string>{"all"}) {
            out.access = AccessMode::OnlyListed;
            out.users = allowed;
        } else if (!denied.empty() && denied != std::vector<std::string>{"none"}) {
            out.access = AccessMode::AllButListed;
            out.users = denied;
        }
        return ERROR_SUCCESS;
    }

    // Only the members of ch that hold a value are changed. They go out as up to two requests,
    // since accepting or rejecting jobs is an operation of its own and not an attribute of the
    // modify request.
    DWORD SetPrinterAdmin(const std::string& name, const PrinterAdminChange& ch,
                          std::string& sMessage) override
    {
        sMessage.clear();
        std::shared_ptr<CIppServer> server;
        std::string printer;
        if (DWORD e = PrinterOf(name, server, printer))
            return e;
        auto send = [&](CExchange& x) -> DWORD {
            CIppMessage req =
                PrinterRequest(x, IPP_OP_CUPS_ADD_MODIFY_PRINTER, printer, nullptr, 0);
            // Set by each attribute added below. It keeps a change of Accepting alone from sending
            // a modify request with nothing in it.
            bool any = false;
            // Adds one text attribute if its value is present. An empty string counts as present,
            // so a comment or location can be cleared.
            auto text = [&](const char* name, ipp_tag_t tag, const std::optional<std::string>& v) {
                if (v) {
                    ippAddString(req.get(), IPP_TAG_PRINTER, tag, name, nullptr, v->c_str());
                    any = true;
                }
            };
            text("printer-info", IPP_TAG_TEXT, ch.Comment);
            text("printer-location", IPP_TAG_TEXT, ch.Location);
            text("printer-error-policy", IPP_TAG_NAME, ch.ErrorPolicy);
            text("printer-op-policy", IPP_TAG_NAME, ch.OpPolicy);
            text("device-uri", IPP_TAG_URI, ch.Device);
            text("ppd-name", IPP_TAG_NAME, ch.Driver);
            if (ch.Shared) {
                ippAddBoolean(req.get(), IPP_TAG_PRINTER, "printer-is-shared", *ch.Shared ? 1 : 0);
                any = true;
            }
            if (ch.BannerStart || ch.BannerEnd) {
                const char* sheets[] = {ch.BannerStart ? ch.BannerStart->c_str() : "none",
                                        ch.BannerEnd ? ch.BannerEnd->c_str() : "none"};
                ippAddStrings(req.get(), IPP_TAG_PRINTER, IPP_TAG_NAME, "job-sheets-default", 2,
                              nullptr, sheets);
                any = true;
            }
            if (ch.Access) {
                const auto& [mode, users] = *ch.Access;
                // Pointers into the strings of ch.Access, which outlive the request being built;
                // ippAddStrings wants an array of C strings.
                std::vector<const char*> list;
                for (const std::string& u : users)
                    list.push_back(u.c_str());
                // An attribute needs at least one value, so an empty list is sent as "all"
                // whichever mode was chosen. This is the same form that GetPrinterAdmin reads back
                // as no restriction.
                if (mode == AccessMode::Everyone || list.empty()) {
                    ippAddString(req.get(), IPP_TAG_PRINTER, IPP_TAG_NAME,
                                 "requesting-user-name-allowed", nullptr, "all");
                } else {
                    ippAddStrings(req.get(), IPP_TAG_PRINTER, IPP_TAG_NAME,
                                  mode == AccessMode::OnlyListed ? "requesting-user-name-allowed"
                                                                 : "requesting-user-name-denied",
                                  static_cast<int>(list.size()), nullptr, list.data());
                }
                any = true;
            }
            if (any) {
                // The message is taken inside the exchange, directly after the request that
                // failed. The return also leaves the accepting state alone when the attributes
                // were refused.
                if (DWORD e = x.Send(std::move(req), "/admin/")) {
                    sMessage = x.Message();
                    return e;
                }
            }
            // Sent second, so a failure here leaves the attributes of the first request already
            // changed on the server.
            if (ch.Accepting) {
                ipp_op_t op = *ch.Accepting ? IPP_OP_CUPS_ACCEPT_JOBS : IPP_OP_CUPS_REJECT_JOBS;
                if (DWORD e = x.Send(PrinterRequest(x, op, printer, nullptr, 0), "/admin/")) {
                    sMessage = x.Message();
                    return e;
                }
            }
            // The port and driver the console shows are read again now.
            if (ch.Device || ch.Driver)
                x.AfterQueuesChanged();
            return ERROR_SUCCESS;
        };
        // A new driver, a driverless one most, makes the server ask the
        // device what it can do.
        return server->Exchange(send, ch.Device || ch.Driver ? kSlowRequestMs : 0);
    }

    // Asks for the "-supported" and "-default" pair of each template, builds an option from each
    // pair the server knows, and puts the driver's own options behind them. SetPrinterDefaults
    // takes the resulting keywords and values back.
    DWORD GetPrinterOptions(const std::string& name, std::vector<PrinterOption>& out) override
    {
        out.clear();
        std::shared_ptr<CIppServer> server;
        std::string printer;
        if (DWORD e = PrinterOf(name, server, printer))
            return e;
        std::vector<std::string> wanted;
        for (const Template& t : kTemplates) {
            wanted.push_back(std::string(t.keyword) + "-supported");
            wanted.push_back(std::string(t.keyword) + "-default");
        }
        // Taken only when wanted is complete. Another push_back could move the strings, and with
        // them the characters of short ones, and leave these pointers dangling.
        std::vector<const char*> names;
        for (const std::string& w : wanted)
            names.push_back(w.c_str());
        CIppMessage resp;
        std::vector<PrinterOption> driver;
        DWORD e = server->Exchange([&](CExchange& x) -> DWORD {
            // A failed request ends the exchange before the driver description is fetched. The
            // reverse does not hold: without a description the standard options are still
            // returned.
            if (DWORD r = x.Send(PrinterRequest(x, IPP_OP_GET_PRINTER_ATTRIBUTES, printer,
                                                names.data(), static_cast<int>(names.size())),
                                 "/", &resp))
                return r;
            // The driver's own options, when the printer has a description.
            driver = DriverOptions(x, printer);
            return ERROR_SUCCESS;
        });
        if (e)
            return e;
        for (const Template& t : kTemplates) {
            const std::string kw = t.keyword;
            // IPP_TAG_ZERO matches any kind of value. The kind is not known beforehand, since the
            // same attribute may come as a range, as integers or as keywords.
            ipp_attribute_t* sup =
                ippFindAttribute(resp.get(), (kw + "-supported").c_str(), IPP_TAG_ZERO);
            ipp_attribute_t* def =
                ippFindAttribute(resp.get(), (kw + "-default").c_str(), IPP_TAG_ZERO);
            // An option the server does not list, or lists without a value, is left out rather
            // than shown empty.
            if (!sup || ippGetValueTag(sup) == IPP_TAG_NOVALUE)
                continue;
            PrinterOption o;
            o.sKeyword = kw;
            o.sLabel = t.label;
            if (def && ippGetCount(def) > 0 && ippGetValueTag(def) != IPP_TAG_NOVALUE)
                o.sDefault = AttrValue(def, 0);
            if (ippGetValueTag(sup) == IPP_TAG_RANGE) {
                int upper = 0;
                int lower = ippGetRange(sup, 0, &upper);
                // Copies stay a range: a server reporting 1-99 gives nMin 1 and nMax 99. For any
                // other range the values are written out and stop at 16, so 1-4 becomes four
                // choices and 1-100 becomes sixteen.
                if (kw == "copies") {
                    o.bRange = true;
                    o.nMin = lower;
                    o.nMax = upper;
                } else {
                    // A short range (pages per side) reads better as a list.
                    for (int n = lower; n <= upper && n <= 16; ++n)
                        o.choices.push_back({std::to_string(n), std::to_string(n)});
                }
            } else {
                // The value is kept as the server wrote it, because it is what goes back when the
                // choice is made; only the label is turned into readable text.
                for (int i = 0; i < ippGetCount(sup); ++i) {
                    std::string v = AttrValue(sup, i);
                    o.choices.push_back({v, ValueLabel(kw, v)});
                }
            }
            // Without a usable default from the server the lower end of the range or the first
            // choice stands in, so an option that passes the test below has a default unless its
            // first choice is itself empty.
            if (o.sDefault.empty())
                o.sDefault = o.bRange            ? std::to_string(o.nMin)
                             : o.choices.empty() ? std::string()
                                                 : o.choices.front().sValue;
            if (o.bRange || !o.choices.empty())
                out.push_back(o);
        }
        out.insert(out.end(), driver.begin(), driver.end());
        return ERROR_SUCCESS;
    }

    // Sends the new defaults twice over in one request: as "-default" attributes and, for a
    // printer with a driver description, as a rewritten description attached as a file. Keywords
    // are given without the "-default" ending.
    DWORD SetPrinterDefaults(const std::string& name,
                             const std::vector<std::pair<std::string, std::string>>& values,
                             std::string& sMessage) override
    {
        sMessage.clear();
        if (values.empty())
            return ERROR_SUCCESS;
        std::shared_ptr<CIppServer> server;
        std::string printer;
        if (DWORD e = PrinterOf(name, server, printer))
            return e;
        return server->Exchange([&](CExchange& x) -> DWORD {
            CIppMessage req =
                PrinterRequest(x, IPP_OP_CUPS_ADD_MODIFY_PRINTER, printer, nullptr, 0);
            for (const auto& [keyword, value] : values) {
                std::string name = keyword + "-default";
                // These keywords hold integers or enums in IPP and must be sent with that type.
                // The pair print-quality and "4" becomes print-quality-default as an enum with the
                // value 4.
                bool number = keyword == "copies" || keyword == "number-up";
                bool enumeration = keyword == "print-quality" || keyword == "orientation-requested";
                if (number || enumeration) {
                    char* end = nullptr;
                    long n = std::strtol(value.c_str(), &end, 10);
                    // An empty string needs its own test, since strtol stops at its end and *end
                    // is then '\0' as after a full number. "2x" stops at the x and is refused. The
                    // upper bound is the largest int, as the value is narrowed below. Nothing has
                    // been sent and no temporary file made at this point.
                    if (value.empty() || *end != '\0' || n < 0 || n > 0x7fffffff) {
                        sMessage = "Not a number: " + value;
                        return ERROR_INVALID_PARAMETER;
                    }
                    ippAddInteger(req.get(), IPP_TAG_PRINTER,
                                  enumeration ? IPP_TAG_ENUM : IPP_TAG_INTEGER, name.c_str(),
                                  static_cast<int>(n));
                } else {
                    // Everything else goes as a keyword, the driver's own options included:
                    // InputSlot is sent as InputSlot-default.
                    ippAddString(req.get(), IPP_TAG_PRINTER, IPP_TAG_KEYWORD, name.c_str(), nullptr,
                                 value.c_str());
                }
            }
            // A printer with a driver description takes its defaults from it,
            // so the description is sent along with its defaults rewritten.
            std::string ppd = RewrittenPpd(x, printer, values);
            DWORD e =
                x.Send(std::move(req), "/admin/", nullptr, ppd.empty() ? nullptr : ppd.c_str());
            // The file belongs to this call and is needed only while Send runs, so it is removed
            // before the result is looked at, on success and failure alike.
            if (!ppd.empty())
                unlink(ppd.c_str());
            if (e)
                sMessage = x.Message();
            return e;
        });
    }

    DWORD GetServerSettings(const std::string& name, ServerSettings& out) override
    {
        std::shared_ptr<CIppServer> server;
        if (DWORD e = ServerOf(name, server))
            return e;
        return server->Exchange([&](CExchange& x) { return ReadSettings(x, out); });
    }

    // Builds the option list that libcups turns into directives, and hands it over on the server's
    // own connection. Settings read by ReadSettings go through the same keys.
    DWORD SetServerSettings(const std::string& name, const ServerSettings& s,
                            std::string& sMessage) override
    {
        sMessage.clear();
        std::shared_ptr<CIppServer> server;
        if (DWORD e = ServerOf(name, server))
            return e;
        return server->Exchange([&](CExchange& x) -> DWORD {
            int n = 0;
            cups_option_t* opts = nullptr;
            // cupsAddOption may reallocate the array and returns the new count, so n and opts are
            // always updated together.
            auto put = [&](const char* key, bool on) {
                n = cupsAddOption(key, on ? "1" : "0", n, &opts);
            };
            put(CUPS_SERVER_SHARE_PRINTERS, s.bSharePrinters);
            put(CUPS_SERVER_REMOTE_ANY, s.bRemoteAny);
            put(CUPS_SERVER_REMOTE_ADMIN, s.bRemoteAdmin);
            put(CUPS_SERVER_USER_CANCEL_ANY, s.bUserCancelAny);
            // The history directive is written only when it changes, so that a
            // time limit set by hand survives other changes.
            ServerSettings current;
            // If the present settings cannot be read, the directive is left out and the other
            // settings are still written. With a time limit such as 3600 in the configuration,
            // ReadSettings reports the history as on; asking for it to stay on is then no change,
            // and the 3600 remains.
            if (ReadSettings(x, current) == ERROR_SUCCESS && current.bJobHistory != s.bJobHistory)
                n = cupsAddOption("PreserveJobHistory", s.bJobHistory ? "Yes" : "No", n, &opts);
            put(CUPS_SERVER_DEBUG_LOGGING, s.bDebugLogging);
            // A change of who may reach the server makes libcups write the
            // listen lines anew, with this thread's IPP port: that is the
            // server's own port for the call, not the default one, so the
            // server goes on listening where it did.
            const int before = ippPort();
            // OwnPort makes a request of its own to read the configuration, so it has to run
            // before the settings are written and the server restarts.
            ippSetPort(OwnPort(x));
            // The server rewrites its configuration and restarts; the pollers
            // see it go and come back like any restart.
            DWORD e = x.OnConnection(
                [&](http_t* http) { return cupsAdminSetServerSettings(http, n, opts) != 0; });
            // The port is a setting of the thread and outlasts this call. It is put back before
            // the result is looked at, so later requests on the thread do not inherit this
            // server's port.
            ippSetPort(before);
            cupsFreeOptions(n, opts);
            if (e)
                sMessage = x.Message();
            return e;
        });
    }

    // Lists what the server's backends find. Passwords are taken out of the URIs, so a device that
    // needs one cannot be added from this list without giving it again.
    DWORD EnumDevices(const std::string& name, std::vector<DeviceData>& out) override
    {
        out.clear();
        std::shared_ptr<CIppServer> server;
        if (DWORD e = ServerOf(name, server))
            return e;
        CIppMessage resp;
        // Backends that look for devices get a few seconds.
        DWORD e = server->Exchange(
            [&](CExchange& x) {
                CIppMessage req = x.NewRequest(IPP_OP_CUPS_GET_DEVICES, std::string());
                // In seconds, and an attribute of the operation rather than of a printer. It has
                // to stay well below kSlowRequestMs, or the exchange would end before the server
                // has its answer together.
                ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "timeout", 4);
                return x.Send(std::move(req), "/", &resp);
            },
            kSlowRequestMs);
        if (e)
            return e;
        // The reply holds one printer group for each device, even though none of them is a printer
        // of the server yet.
        for (const CIppRecords& g : CIppRecords::Groups(resp.get(), IPP_TAG_PRINTER)) {
            DeviceData d;
            d.sUri = CIppRecords::WithoutPassword(g.String("device-uri"));
            d.sInfo = g.String("device-info");
            d.sMakeModel = g.String("device-make-and-model");
            d.bNetwork = g.String("device-class") == "network";
            // A device found by DNS-SD counts as IPP by its service type: a name containing
            // "._ipp" matches both _ipp and _ipps, while one ending in _pdl-datastream does not.
            d.bIpp = d.sUri.compare(0, 6, "ipp://") == 0 || d.sUri.compare(0, 7, "ipps://") == 0 ||
                     (d.sUri.compare(0, 8, "dnssd://") == 0 &&
                      d.sUri.find("._ipp") != std::string::npos);
            // A bare scheme ("ipp", "socket") is a kind of device, not one.
            if (d.sUri.find(':') != std::string::npos)
                out.push_back(d);
        }
        return ERROR_SUCCESS;
    }

    // The names returned are the values that AddPrinter and SetPrinterAdmin send as ppd-name.
    DWORD EnumDrivers(const std::string& name, std::vector<DriverData>& out) override
    {
        out.clear();
        std::shared_ptr<CIppServer> server;
        if (DWORD e = ServerOf(name, server))
            return e;
        CIppMessage resp;
        DWORD e = server->Exchange(
            [&](CExchange& x) {
                CIppMessage req = x.NewRequest(IPP_OP_CUPS_GET_PPDS, std::string());
                const char* names[] = {"ppd-name", "ppd-make-and-model"};
                AddRequested(req.get(), names, 2);
                return x.Send(std::move(req), "/", &resp);
            },
            kSlowRequestMs);
        if (e)
            return e;
        for (const CIppRecords& g : CIppRecords::Groups(resp.get(), IPP_TAG_PRINTER))
            out.push_back({g.String("ppd-name"), g.String("ppd-make-and-model")});
        // Ordered by bytes, so capitals come before small letters. Drivers with the same make and
        // model may come in any order among themselves.
        std::sort(out.begin(), out.end(), [](const DriverData& a, const DriverData& b) {
            return a.sMakeModel < b.sMakeModel;
        });
        return ERROR_SUCCESS;
    }

    // Checks the form of the name only and asks no server. Whether the name is already in use is
    // found out by AddPrinter itself.
    DWORD CheckPrinterName(const std::string&, const std::string& name) override
    {
        return CIppName::IsValidQueue(name) ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
    }

    // Creates a queue and refuses a name the server already knows, unlike
    // AddPrinterFromDefinition, which overwrites it. The form of the name is checked before a
    // server is even looked up.
    DWORD AddPrinter(const std::string& name, const NewPrinterData& n,
                     std::string& sMessage) override
    {
        sMessage.clear();
        if (DWORD e = CheckPrinterName(name, n.sName))
            return e;
        std::shared_ptr<CIppServer> server;
        if (DWORD e = ServerOf(name, server))
            return e;
        return server->Exchange(
            [&](CExchange& x) -> DWORD {
                // An existing queue is never changed by an add.
                static const char* const probe[] = {"printer-name"};
                // The request that adds a queue is also the one that modifies it, so the server
                // would quietly change an existing queue. The probe asks for one attribute only,
                // as just its outcome matters.
                DWORD e = x.Send(
                    PrinterRequest(x, IPP_OP_GET_PRINTER_ATTRIBUTES, n.sName, probe, 1), "/");
                if (e == ERROR_SUCCESS)
                    return ERROR_PRINTER_ALREADY_EXISTS;
                // "No such printer" is the one answer that lets the add go on. Any other failure,
                // a refused login for example, does not show that the name is free.
                if (e != ERROR_INVALID_PRINTER_NAME) {
                    sMessage = x.Message();
                    return e;
                }
                CIppMessage req =
                    PrinterRequest(x, IPP_OP_CUPS_ADD_MODIFY_PRINTER, n.sName, nullptr, 0);
                ipp_t* r = req.get();
                ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                             n.sDevice.c_str());
                // Without a driver no ppd-name is sent at all, rather than an empty one.
                if (!n.sDriver.empty())
                    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "ppd-name", nullptr,
                                 n.sDriver.c_str());
                ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr,
                             n.sComment.c_str());
                ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr,
                             n.sLocation.c_str());
                ippAddBoolean(r, IPP_TAG_PRINTER, "printer-is-shared", n.bShared ? 1 : 0);
                // Together with the idle state this makes the new queue usable at once; a queue
                // CUPS creates without them starts out stopped and rejecting jobs.
                ippAddBoolean(r, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
                ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
                e = x.Send(std::move(req), "/admin/");
                if (e)
                    sMessage = x.Message();
                return e;
            },
            kSlowRequestMs);
    }

    // The default belongs to the whole server, yet the argument is a printer's name: it says both
    // which server to change and which of its queues to mark.
    DWORD SetServerDefault(const std::string& name, std::string& sMessage) override
    {
        sMessage.clear();
        std::shared_ptr<CIppServer> server;
        std::string printer;
        if (DWORD e = PrinterOf(name, server, printer))
            return e;
        return server->Exchange([&](CExchange& x) -> DWORD {
            if (DWORD e = x.Send(PrinterRequest(x, IPP_OP_CUPS_SET_DEFAULT, printer, nullptr, 0),
                                 "/admin/")) {
                sMessage = x.Message();
                return e;
            }
            // The mark leaves the former default and reaches the new one.
            x.AfterQueuesChanged();
            return DWORD(ERROR_SUCCESS);
        });
    }

    // Gives the bare queue names, the form in which SetClassMembers takes them.
    DWORD GetClassMembers(const std::string& name, std::vector<std::string>& out) override
    {
        out.clear();
        std::shared_ptr<CIppServer> server;
        std::string cls;
        if (DWORD e = PrinterOf(name, server, cls))
            return e;
        CIppMessage resp;
        static const char* const names[] = {"member-names", "printer-type"};
        DWORD e = server->Exchange([&](CExchange& x) {
            // The operation is the one used for printers; what makes it a question about a class
            // is the request that NewClassRequest builds.
            CIppMessage req = x.NewClassRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, cls);
            AddRequested(req.get(), names, 2);
            return x.Send(std::move(req), "/", &resp);
        });
        if (e)
            return e;
        // A class is described in a printer group too, so an empty result means the server sent no
        // description.
        auto groups = CIppRecords::Groups(resp.get(), IPP_TAG_PRINTER);
        if (groups.empty())
            return ERROR_INVALID_PRINTER_NAME;
        out = groups.front().Strings("member-names");
        return ERROR_SUCCESS;
    }

    // The list replaces the members the class had; to add one, read the list with GetClassMembers
    // and send it back extended. If the class does not exist, the same request creates it.
    DWORD SetClassMembers(const std::string& name, const std::vector<std::string>& members,
                          std::string& sMessage) override
    {
        sMessage.clear();
        std::shared_ptr<CIppServer> server;
        std::string cls;
        if (DWORD e = PrinterOf(name, server, cls))
            return e;
        if (!CIppName::IsValidQueue(cls))
            return ERROR_INVALID_PRINTER_NAME;
        // A class without members is not one the server keeps.
        if (members.empty())
            return ERROR_INVALID_PARAMETER;
        // Names are checked before the exchange starts, so one bad member refuses the whole change
        // instead of leaving a class with part of its list.
        for (const std::string& m : members)
            if (!CIppName::IsValidQueue(m))
                return ERROR_INVALID_PRINTER_NAME;
        return server->Exchange([&](CExchange& x) -> DWORD {
            CIppMessage req = x.NewClassRequest(IPP_OP_CUPS_ADD_MODIFY_CLASS, cls);
            // Members are sent as URIs on the same server, made from the bare names. The list of
            // pointers below is filled after this one is complete, since a growing vector could
            // move the strings it points to.
            std::vector<std::string> uris;
            for (const std::string& m : members)
                uris.push_back(x.QueueUri(m));
            std::vector<const char*> list;
            for (const std::string& u : uris)
                list.push_back(u.c_str());
            ippAddStrings(req.get(), IPP_TAG_PRINTER, IPP_TAG_URI, "member-uris",
                          static_cast<int>(list.size()), nullptr, list.data());
            ippAddBoolean(req.get(), IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
            ippAddInteger(req.get(), IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state",
                          IPP_PSTATE_IDLE);
            if (DWORD e = x.Send(std::move(req), "/admin/")) {
                sMessage = x.Message();
                return e;
            }
            // Called only once the server has accepted the change, as the queues it lists may now
            // differ.
            x.AfterQueuesChanged();
            return DWORD(ERROR_SUCCESS);
        });
    }

    // Deletes the class itself with the operation meant for classes; queues that are its members
    // are not named in the request. Printers are deleted through DeletePrinter.
    DWORD DeleteClass(const std::string& name, std::string& sMessage) override
    {
        sMessage.clear();
        std::shared_ptr<CIppServer> server;
        std::string cls;
        if (DWORD e = PrinterOf(name, server, cls))
            return e;
        return server->Exchange([&](CExchange& x) -> DWORD {
            if (DWORD e = x.Send(x.NewClassRequest(IPP_OP_CUPS_DELETE_CLASS, cls), "/admin/")) {
                sMessage = x.Message();
                return e;
            }
            x.AfterQueuesChanged();
            return DWORD(ERROR_SUCCESS);
        });
    }

    // Collects what AddPrinterFromDefinition needs to build the queue again, here or on another
    // server. The description and the attributes are read in one exchange, and a queue without a
    // description is not an error: its sPpd is empty.
    DWORD GetPrinterDefinition(const std::string& name, PrinterDefinition& out) override
    {
        out = PrinterDefinition();
        std::shared_ptr<CIppServer> server;
        std::string queue;
        if (DWORD e = PrinterOf(name, server, queue))
            return e;
        static const char* const names[] = {"printer-name",
                                            "printer-type",
                                            "member-names",
                                            "printer-info",
                                            "printer-location",
                                            "device-uri",
                                            "printer-make-and-model",
                                            "printer-is-shared",
                                            "printer-error-policy",
                                            "printer-op-policy",
                                            "job-sheets-default",
                                            "requesting-user-name-allowed",
                                            "requesting-user-name-denied",
                                            "printer-defaults"};
        CIppMessage resp;
        std::string ppd;
        DWORD e = server->Exchange(
            [&](CExchange& x) -> DWORD {
                if (DWORD r = x.Send(PrinterRequest(x, IPP_OP_GET_PRINTER_ATTRIBUTES, queue, names,
                                                    sizeof names / sizeof *names),
                                     "/", &resp))
                    return r;
                // A raw queue and a class have no description: not found.
                const std::string path = FetchPpd(x, queue);
                if (!path.empty()) {
                    std::ifstream in(path, std::ios::binary);
                    // Read in binary, byte for byte, so that the description later written back is
                    // the same as the server's.
                    ppd.assign(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
                    unlink(path.c_str());
                }
                return ERROR_SUCCESS;
            },
            kSlowRequestMs);
        if (e)
            return e;
        auto groups = CIppRecords::Groups(resp.get(), IPP_TAG_PRINTER);
        if (groups.empty())
            return ERROR_INVALID_PRINTER_NAME;
        const CIppRecords& g = groups.front();
        constexpr int kCupsClass = 0x0001;
        out.sName = g.String("printer-name");
        // The reported name is preferred, as it has the server's own spelling; the one the caller
        // used stands in only when the server sends none.
        if (out.sName.empty())
            out.sName = queue;
        // printer-type is a set of bits and the lowest one marks a class: 5 & 1 is 1, a class,
        // while 4 & 1 is 0, a printer.
        out.bClass = (g.Integer("printer-type") & kCupsClass) != 0;
        if (out.bClass)
            out.members = g.Strings("member-names");
        out.sComment = g.String("printer-info");
        out.sLocation = g.String("printer-location");
        // The flag tells the caller that the URI is not complete, so that it can say the user and
        // password must be entered again.
        out.sDevice = WithoutUserInfo(g.String("device-uri"), out.bDeviceCredentialsDropped);
        out.sMakeModel = g.String("printer-make-and-model");
        // Only a printer's definition carries a description, whatever the fetch returned for a
        // class. AddPrinterFromDefinition applies the same rule when it decides whether to send a
        // file.
        if (!out.bClass)
            out.sPpd = std::move(ppd);
        out.bShared = g.Boolean("printer-is-shared");
        out.sErrorPolicy = g.String("printer-error-policy");
        out.sOpPolicy = g.String("printer-op-policy");
        std::vector<std::string> sheets = g.Strings("job-sheets-default");
        out.sBannerStart = sheets.size() > 0 ? sheets[0] : "none";
        out.sBannerEnd = sheets.size() > 1 ? sheets[1] : "none";
        std::vector<std::string> allowed = g.Strings("requesting-user-name-allowed");
        std::vector<std::string> denied = g.Strings("requesting-user-name-denied");
        // Read by the same rule as in GetPrinterAdmin: a list of only "all" or only "none" is no
        // restriction, and an allowed list goes before a denied one.
        if (!allowed.empty() && allowed != std::vector<std::string>{"all"}) {
            out.access = AccessMode::OnlyListed;
            out.users = allowed;
        } else if (!denied.empty() && denied != std::vector<std::string>{"none"}) {
            out.access = AccessMode::AllButListed;
            out.users = denied;
        }
        out.defaults = JobDefaults(resp.get());
        return ERROR_SUCCESS;
    }

    // Creates the queue or overwrites one of that name. It probes for the queue, sends the main
    // attributes with the description, reads the defaults the server then reports, and sends a
    // second change for those that differ. Steps are not undone when a later one fails, so an
    // error may leave the queue there with the wrong defaults.
    DWORD AddPrinterFromDefinition(const std::string& name, const PrinterDefinition& def,
                                   std::string& sMessage) override
    {
        sMessage.clear();
        if (!CIppName::IsValidQueue(def.sName))
            return ERROR_INVALID_PRINTER_NAME;
        if (def.bClass) {
            // A class without members is not one the server keeps.
            if (def.members.empty())
                return ERROR_INVALID_PARAMETER;
            for (const std::string& m : def.members)
                if (!CIppName::IsValidQueue(m))
                    return ERROR_INVALID_PRINTER_NAME;
        }
        std::shared_ptr<CIppServer> server;
        if (DWORD e = ServerOf(name, server))
            return e;
        std::string ppdPath;
        if (!def.bClass && !def.sPpd.empty()) {
            char path[] = "/tmp/presslet-admin-ppd-XXXXXX";
            // The description has to be in a file because Send takes a path. mkstemp writes the
            // chosen name into the array, which is why path is a local array and not a string
            // literal.
            const int fd = mkstemp(path);
            if (fd < 0)
                return ERROR_CANTWRITE;
            // A full disk can make the write short, and an error gives -1; both differ from the
            // size, and the file is then removed here because the removal after the exchange is
            // not reached.
            const ssize_t n = write(fd, def.sPpd.data(), def.sPpd.size());
            close(fd);
            ppdPath = path;
            if (n != static_cast<ssize_t>(def.sPpd.size())) {
                unlink(path);
                return ERROR_CANTWRITE;
            }
        }
        const DWORD e = server->Exchange(
            [&](CExchange& x) -> DWORD {
                // Picks the printer or the class form of a request, so the steps below are written
                // once for both. Reading uses the same operation in either form; only the target
                // differs.
                auto request = [&](ipp_op_t printerOp, ipp_op_t classOp) {
                    return def.bClass ? x.NewClassRequest(classOp, def.sName)
                                      : x.NewRequest(printerOp, def.sName);
                };
                static const char* const probe[] = {"printer-name"};
                CIppMessage probeReq =
                    request(IPP_OP_GET_PRINTER_ATTRIBUTES, IPP_OP_GET_PRINTER_ATTRIBUTES);
                AddRequested(probeReq.get(), probe, 1);
                DWORD r = x.Send(std::move(probeReq), "/");
                // Both "found" and "no such printer" are useful answers here. Anything else stops
                // before the queue is touched.
                if (r != ERROR_SUCCESS && r != ERROR_INVALID_PRINTER_NAME) {
                    sMessage = x.Message();
                    return r;
                }
                // Decides two things below: whether an old description must be taken away, and
                // whether the accepting and idle states are set.
                const bool exists = r == ERROR_SUCCESS;

                CIppMessage req =
                    request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, IPP_OP_CUPS_ADD_MODIFY_CLASS);
                ipp_t* q = req.get();
                if (def.bClass) {
                    std::vector<std::string> uris;
                    for (const std::string& m : def.members)
                        uris.push_back(x.QueueUri(m));
                    std::vector<const char*> list;
                    for (const std::string& u : uris)
                        list.push_back(u.c_str());
                    ippAddStrings(q, IPP_TAG_PRINTER, IPP_TAG_URI, "member-uris",
                                  static_cast<int>(list.size()), nullptr, list.data());
                } else {
                    // Left out when empty, so that an existing queue keeps its device.
                    if (!def.sDevice.empty())
                        ippAddString(q, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                                     def.sDevice.c_str());
                    // An existing queue with a description becomes raw as
                    // the definition is.
                    if (ppdPath.empty() && exists)
                        ippAddString(q, IPP_TAG_PRINTER, IPP_TAG_NAME, "ppd-name", nullptr, "raw");
                }
                // Comment and location are sent even when empty, which clears what an existing
                // queue had. The policies below are sent only when named, so without one the queue
                // keeps its own or takes the server's.
                ippAddString(q, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr,
                             def.sComment.c_str());
                ippAddString(q, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr,
                             def.sLocation.c_str());
                ippAddBoolean(q, IPP_TAG_PRINTER, "printer-is-shared", def.bShared ? 1 : 0);
                if (!def.sErrorPolicy.empty())
                    ippAddString(q, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-error-policy", nullptr,
                                 def.sErrorPolicy.c_str());
                if (!def.sOpPolicy.empty())
                    ippAddString(q, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-op-policy", nullptr,
                                 def.sOpPolicy.c_str());
                const char* sheets[] = {def.sBannerStart.empty() ? "none"
                                                                 : def.sBannerStart.c_str(),
                                        def.sBannerEnd.empty() ? "none" : def.sBannerEnd.c_str()};
                ippAddStrings(q, IPP_TAG_PRINTER, IPP_TAG_NAME, "job-sheets-default", 2, nullptr,
                              sheets);
                std::vector<const char*> users;
                for (const std::string& u : def.users)
                    users.push_back(u.c_str());
                // The reverse of how GetPrinterDefinition reads the lists. An empty list goes out
                // as "all", since an attribute must have a value.
                if (def.access == AccessMode::Everyone || users.empty())
                    ippAddString(q, IPP_TAG_PRINTER, IPP_TAG_NAME, "requesting-user-name-allowed",
                                 nullptr, "all");
                else
                    ippAddStrings(q, IPP_TAG_PRINTER, IPP_TAG_NAME,
                                  def.access == AccessMode::OnlyListed
                                      ? "requesting-user-name-allowed"
                                      : "requesting-user-name-denied",
                                  static_cast<int>(users.size()), nullptr, users.data());
                // A new queue takes jobs at once; an existing one keeps its
                // state.
                if (!exists) {
                    ippAddBoolean(q, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
                    ippAddInteger(q, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state",
                                  IPP_PSTATE_IDLE);
                }
                // For a printer with a description the temporary file goes along with the request,
                // so the queue and its driver arrive together. Any defaults read after this
                // already reflect the new description.
                if ((r = x.Send(std::move(req), "/admin/", nullptr,
                                ppdPath.empty() ? nullptr : ppdPath.c_str()))) {
                    sMessage = x.Message();
                    return r;
                }
                // Called here as well as at the end, because from now on the queue exists or has
                // changed, even if the reading or writing of the defaults fails.
                x.AfterQueuesChanged();
                // The server works out most defaults from the description
                // by itself; only those it reports otherwise are written,
                // so that they do not stop following the description.
                static const char* const defaults[] = {"printer-defaults"};
                CIppMessage readReq =
                    request(IPP_OP_GET_PRINTER_ATTRIBUTES, IPP_OP_GET_PRINTER_ATTRIBUTES);
                AddRequested(readReq.get(), defaults, 1);
                CIppMessage resp;
                if ((r = x.Send(std::move(readReq), "/", &resp))) {
                    sMessage = x.Message();
                    return r;
                }
                // The defaults the queue has at this moment, by keyword. With sides-default and
                // media-default in the definition and only the first reported differently here,
                // just sides-default is sent.
                std::map<std::string, std::string> now;
                for (auto& [keyword, value] : JobDefaults(resp.get()))
                    now[keyword] = value;
                CIppMessage change =
                    request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, IPP_OP_CUPS_ADD_MODIFY_CLASS);
                bool any = false;
                std::set<std::string> wanted;
                for (const auto& [keyword, value] : def.defaults) {
                    if (!Settable(keyword))
                        continue;
                    // Noted before the comparison on purpose. A default that is already right is
                    // not sent, but it must still count as wanted, or the loop further down would
                    // delete it.
                    wanted.insert(keyword);
                    auto it = now.find(keyword);
                    if (it != now.end() && it->second == value)
                        continue;
                    // Takes the value as text and finds the IPP type by the option's name, which
                    // is why JobDefaults writes ranges and resolutions in the form libcups reads.
                    cupsEncodeOption(change.get(), IPP_TAG_PRINTER, keyword.c_str(), value.c_str());
                    any = true;
                }
                // What the queue keeps that the definition does not have
                // goes; a default the server works out comes back by itself.
                for (const auto& [keyword, value] : now) {
                    if (wanted.count(keyword) || !Settable(keyword))
                        continue;
                    // An attribute with the delete tag and no value asks the server to drop its
                    // stored default.
                    ippAddOutOfBand(change.get(), IPP_TAG_PRINTER, IPP_TAG_DELETEATTR,
                                    keyword.c_str());
                    any = true;
                }
                // When the defaults already agree, no second change is sent.
                if (any && (r = x.Send(std::move(change), "/admin/"))) {
                    sMessage = x.Message();
                    return r;
                }
                x.AfterQueuesChanged();
                return DWORD(ERROR_SUCCESS);
            },
            kSlowRequestMs);
        // Each way out of the exchange, failed or not, comes past here, so the file goes away in
        // any case.
        if (!ppdPath.empty())
            unlink(ppdPath.c_str());
        return e;
    }

    // The source is a full printer name; the target is either a full name beginning with two
    // backslashes or a bare queue of the same server. Refusals decided here leave sMessage empty.
    DWORD MoveJobs(const std::string& from, const std::string& to, std::string& sMessage) override
    {
        sMessage.clear();
        std::shared_ptr<CIppServer> server, target;
        std::string queue, targetQueue;
        if (DWORD e = PrinterOf(from, server, queue))
            return e;
        if (to.compare(0, 2, "\\\\") == 0) {
            if (DWORD e = PrinterOf(to, target, targetQueue))
                return e;
            // The operation names the target queue to one server, which can hand jobs only to its
            // own queues. The two server objects are compared, not the text of the names, so
            // different spellings that lead to the same object are accepted.
            if (target != server)
                return ERROR_NOT_SAME_DEVICE;
        } else {
            targetQueue = to;
        }
        if (!CIppName::IsValidQueue(targetQueue))
            return ERROR_INVALID_PRINTER_NAME;
        // Queue names are compared without regard to case, as elsewhere in the backend. Moving a
        // queue's jobs onto itself counts as done, without a request.
        if (Lower(queue) == Lower(targetQueue))
            return ERROR_SUCCESS;
        return server->Exchange([&](CExchange& x) -> DWORD {
            // Without a job id the server moves every job of the queue that
            // has not started.
            CIppMessage req = x.NewRequest(IPP_OP_CUPS_MOVE_JOB, queue);
            ippAddString(req.get(), IPP_TAG_JOB, IPP_TAG_URI, "job-printer-uri", nullptr,
                         x.QueueUri(targetQueue).c_str());
            if (DWORD e = x.Send(std::move(req), "/jobs/")) {
                sMessage = x.Message();
                return e;
            }
            // Jobs left one queue and joined the other, so both are reported as changed.
            x.AfterPrinterChanged(queue);
            x.AfterPrinterChanged(targetQueue);
            return DWORD(ERROR_SUCCESS);
        });
    }

    // The server object runs this deletion itself, so no CExchange is at hand here to give the
    // message; LastServerMessage supplies it.
    DWORD DeletePrinter(const std::string& name, std::string& sMessage) override
    {
        sMessage.clear();
        std::shared_ptr<CIppServer> server;
        std::string queue;
        if (DWORD e = PrinterOf(name, server, queue))
            return e;
        const DWORD e = server->DeletePrinter(queue);
        if (e)
            sMessage = LastServerMessage();
        return e;
    }

    // The literal is two backslashes, so an address comes out as a server name without a queue.
    std::vector<std::string> AdministeredServers() override
    {
        std::vector<std::string> out;
        for (const std::string& address : m_backend.NetworkServers())
            out.push_back("\\\\" + address);
        return out;
    }

private:
    using CExchange = CIppServer::CExchange;

    // Looking for devices, listing drivers and adding a printer (the server
    // asks a driverless one for what it can do) take their time.
    static constexpr DWORD kSlowRequestMs = 20000;

    // For calls about one queue: a name that leads to a server but has no queue part is refused.
    // On success queue is not empty, and the callers rely on that.
    DWORD PrinterOf(const std::string& name, std::shared_ptr<CIppServer>& server,
                    std::string& queue)
    {
        if (DWORD e = m_backend.ServerNamed(name, server, queue))
            return e;
        return queue.empty() ? ERROR_INVALID_PRINTER_NAME : ERROR_SUCCESS;
    }
    // The counterpart for calls about the whole server: here a name that does include a queue is
    // refused, so a printer's name is not silently taken for its server.
    DWORD ServerOf(const std::string& name, std::shared_ptr<CIppServer>& server)
    {
        std::string queue;
        if (DWORD e = m_backend.ServerNamed(name, server, queue))
            return e;
        return queue.empty() ? ERROR_SUCCESS : ERROR_INVALID_NAME;
    }

    // The device URI without its user part: the server leaves the user in
    // and takes the password out, and neither is the definition's.
    static std::string WithoutUserInfo(const std::string& uri, bool& dropped)
    {
        // Cleared first, so each early return below leaves it saying that nothing was removed.
        dropped = false;
        const auto scheme = uri.find("://");
        if (scheme == std::string::npos)
            return uri;
        const std::size_t start = scheme + 3;
        const std::size_t end = uri.find_first_of("/?#", start);
        // With scheme ipp, authority user@host and path /q@1, start is 6, end is 15 and at is 10,
        // so the @ in the path is not mistaken for the separator. The last @ before the path is
        // taken, so a user part that contains one itself is removed whole.
        const std::size_t at = uri.rfind('@', end == std::string::npos ? std::string::npos : end);
        if (at == std::string::npos || at < start)
            return uri;
        dropped = true;
        return uri.substr(0, start) + uri.substr(at + 1);
    }

    // Defaults the server reports and takes back as they are: one value
    // each, of a kind it stores (not a collection, not text).
    static std::vector<std::pair<std::string, std::string>> JobDefaults(ipp_t* resp)
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (ipp_attribute_t* a = ippFirstAttribute(resp); a; a = ippNextAttribute(resp)) {
            const char* n = ippGetName(a);
            // Attributes without a name only separate groups. An attribute with several values has
            // no single text that could be compared and sent back, so it is passed over.
            if (!n || ippGetGroupTag(a) != IPP_TAG_PRINTER || ippGetCount(a) != 1)
                continue;
            const std::string keyword = n;
            if (!Settable(keyword))
                continue;
            char buf[256];
            // Kinds not listed fall through to default and are left out, among them "no value",
            // text and collections.
            switch (ippGetValueTag(a)) {
            case IPP_TAG_NAME:
            case IPP_TAG_NAMELANG:
            case IPP_TAG_KEYWORD:
            case IPP_TAG_URI:
            case IPP_TAG_BOOLEAN:
            case IPP_TAG_INTEGER:
            case IPP_TAG_ENUM:
            case IPP_TAG_RANGE:
                out.emplace_back(keyword, AttrValue(a, 0));
                break;
            case IPP_TAG_RESOLUTION: {
                ipp_res_t units = IPP_RES_PER_INCH;
                int yres = 0;
                // AttrValue would give empty text for a resolution. 600 by 1200 per inch becomes
                // "600x1200dpi", and both numbers are written even when they are equal.
                const int xres = ippGetResolution(a, 0, &yres, &units);
                std::snprintf(buf, sizeof buf, "%dx%d%s", xres, yres,
                              units == IPP_RES_PER_INCH ? "dpi" : "dpcm");
                out.emplace_back(keyword, buf);
                break;
            }
            default:
                break;
            }
        }
        // Sorted by keyword, so the same defaults give the same list whatever order the server
        // sent them in.
        std::sort(out.begin(), out.end());
        return out;
    }

    // A "-default" the server keeps as a job default: the banners and the
    // notification defaults are its own business.
    static bool Settable(const std::string& keyword)
    {
        static const std::string kSuffix = "-default";
        // The length test keeps the subtraction from going below zero and refuses the bare ending.
        // "media-default" passes; "media" and "notify-events-default" do not.
        if (keyword.size() <= kSuffix.size() ||
            keyword.compare(keyword.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
            return false;
        return keyword != "job-sheets-default" && keyword.compare(0, 7, "notify-") != 0;
    }

    // Reads the settings as name and value pairs and fills out only when that worked. The list
    // from libcups belongs to this method and is freed once the flags are copied.
    static DWORD ReadSettings(CExchange& x, ServerSettings& out)
    {
        int n = 0;
        cups_option_t* opts = nullptr;
        if (DWORD e = x.OnConnection(
                [&](http_t* http) { return cupsAdminGetServerSettings(http, &n, &opts) != 0; }))
            return e;
        // An absent key and "0" are both off; "1" is on.
        auto flag = [&](const char* key) {
            const char* v = cupsGetOption(key, n, opts);
            return v && std::atoi(v) != 0;
        };
        out.bSharePrinters = flag(CUPS_SERVER_SHARE_PRINTERS);
        out.bRemoteAny = flag(CUPS_SERVER_REMOTE_ANY);
        out.bRemoteAdmin = flag(CUPS_SERVER_REMOTE_ADMIN);
        out.bUserCancelAny = flag(CUPS_SERVER_USER_CANCEL_ANY);
        // Not one of libcups's own settings: the directive itself, which the
        // server keeps on when it is not written.
        const char* history = cupsGetOption("PreserveJobHistory", n, opts);
        // Only an explicit no, off or false turns it off, in any case of letters. A missing
        // directive and a number of seconds both count as on.
        out.bJobHistory =
            !history || !(strcasecmp(history, "no") == 0 || strcasecmp(history, "off") == 0 ||
                          strcasecmp(history, "false") == 0);
        out.bDebugLogging = flag(CUPS_SERVER_DEBUG_LOGGING);
        cupsFreeOptions(n, opts);
        return ERROR_SUCCESS;
    }

    // The first TCP port the server's configuration listens on; the port
    // requests go to when it names none (or cannot be read).
    static int OwnPort(CExchange& x)
    {
        // Used when no file can be made, when the configuration cannot be read, and when it names
        // no port.
        const int fallback = x.Port() > 0 ? x.Port() : 631;
        char path[] = "/tmp/presslet-admin-conf-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            return fallback;
        // The result is kept instead of returning at once, so that the descriptor is closed and
        // the file removed on both paths. The loop below does not run when it is false.
        const bool read = x.OnConnection([&](http_t* http) {
            return cupsGetFd(http, "/admin/conf/cupsd.conf", fd) == HTTP_STATUS_OK;
        }) == ERROR_SUCCESS;
        close(fd);
        std::ifstream in(path);
        // The stream is already open, so the text stays readable after the name is gone, and no
        // return below has to remove the file.
        unlink(path);
        std::string directive, value;
        for (std::string line; read && std::getline(in, line);) {
            std::istringstream words(line);
            // Lines with fewer than two words are passed over, which also makes sure that value[0]
            // exists below. A commented-out directive starts with "#" and matches neither name.
            if (!(words >> directive >> value))
                continue;
            int port = 0;
            if (strcasecmp(directive.c_str(), "Port") == 0) {
                port = std::atoi(value.c_str());
            } else if (strcasecmp(directive.c_str(), "Listen") == 0 && value[0] != '/') {
                // "host:8631" gives 8631 from the last colon, and so does "[v6]:8631", whose colon
                // follows the bracket; a colon inside the brackets is part of the address. A plain
                // "8631" is a port by itself, while digits with a dot are an address without one.
                const auto colon = value.rfind(':');
                const auto bracket = value.rfind(']');
                if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket))
                    port = std::atoi(value.c_str() + colon + 1);
                else if (std::isdigit(static_cast<unsigned char>(value[0])) &&
                         value.find('.') == std::string::npos)
                    port = std::atoi(value.c_str());
            }
            // The first usable port ends the search. Text that is not a number gives 0 from atoi
            // and the search goes on with the next line.
            if (port > 0 && port < 65536)
                return port;
        }
        return fallback;
    }

    // Names are optional: with nullptr and 0 the request asks for no particular attributes, which
    // is how the changing operations use it.
    static CIppMessage PrinterRequest(CExchange& x, ipp_op_t op, const std::string& queue,
                                      const char* const* names, int count)
    {
        CIppMessage req = x.NewRequest(op, queue);
        if (names && count > 0)
            AddRequested(req.get(), names, count);
        return req;
    }

    // The printer's driver description in a temporary file, or an empty
    // path when it has none.
    static std::string FetchPpd(CExchange& x, const std::string& queue)
    {
        // A file that is returned belongs to the caller, who must unlink it. Each failure gives an
        // empty path and leaves no file behind, so a printer without a description and a failed
        // download look the same to callers.
        char path[] = "/tmp/presslet-admin-ppd-XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0)
            return std::string();
        const std::string resource = CIppName::PrinterResource(queue) + ".ppd";
        bool ok = x.OnConnection([&](http_t* http) {
            return cupsGetFd(http, resource.c_str(), fd) == HTTP_STATUS_OK;
        }) == ERROR_SUCCESS;
        close(fd);
        if (!ok) {
            unlink(path);
            return std::string();
        }
        return path;
    }

    // The description with its "*DefaultNAME:" lines set to the new values;
    // the job defaults map onto the description's own options.
    static std::string RewrittenPpd(CExchange& x, const std::string& queue,
                                    const std::vector<std::pair<std::string, std::string>>& values)
    {
        // New defaults under the description's own option names. Keywords with a dash that are not
        // translated here, such as print-quality, have no entry and reach the server only as
        // attributes.
        std::map<std::string, std::string> defaults;
        for (const auto& [keyword, value] : values) {
            if (keyword == "sides") {
                // Long edge becomes DuplexNoTumble and short edge DuplexTumble; any other value,
                // one-sided included, becomes None.
                defaults["Duplex"] = value == "two-sided-long-edge"    ? "DuplexNoTumble"
                                     : value == "two-sided-short-edge" ? "DuplexTumble"
                                                                       : "None";
            } else if (keyword == "media") {
                // The description knows paper by its short name, so iso_a4_210x297mm is stored as
                // A4, under both options that hold the page size. A size without such a name
                // leaves the description's default as it is.
                if (pwg_media_t* m = pwgMediaForPWG(value.c_str()); m && m->ppd) {
                    defaults["PageSize"] = m->ppd;
                    defaults["PageRegion"] = m->ppd;
                }
            } else if (keyword.find('-') == std::string::npos) {
                defaults[keyword] = value; // a driver's own option
            }
        }
        // With nothing to rewrite, the description is not fetched, and an empty path tells the
        // caller to send no file.
        if (defaults.empty())
            return std::string();
        std::string path = FetchPpd(x, queue);
        if (path.empty())
            return std::string();
        std::ifstream in(path);
        std::ostringstream out;
        std::string line;
        while (std::getline(in, line)) {
            auto colon = line.find(':');
            // In "*DefaultPageSize: Letter" the colon is at 16, so the 8 characters from 8 give
            // PageSize; with A4 wanted the line becomes "*DefaultPageSize: A4". Default lines for
            // other options are copied unchanged.
            if (line.compare(0, 8, "*Default") == 0 && colon != std::string::npos) {
                auto it = defaults.find(line.substr(8, colon - 8));
                if (it != defaults.end())
                    line = line.substr(0, colon) + ": " + it->second;
            }
            out << line << '\n';
        }
        in.close();
        // The same file is written again, which is why the reader is closed first. The unnamed
        // stream is destroyed at the end of this statement, so the text is on file before the path
        // is returned.
        std::ofstream(path, std::ios::trunc) << out.str();
        return path;
    }

    static std::vector<PrinterOption> DriverOptions(CExchange& x, const std::string& queue)
    {
        // No description means no options and not an error, so GetPrinterOptions can still show
        // the standard ones.
        const std::string path = FetchPpd(x, queue);
        if (path.empty())
            return {};
        std::ifstream in(path);
        std::vector<PrinterOption> out = ParsePpdOptions(in);
        unlink(path.c_str());
        return out;
    }

    // Not owned. The backend holds this object in m_admin, so the reference stays valid as long as
    // the object does.
    CIppBackend& m_backend;
};

} // namespace

CSpoolerAdmin* CIppBackend::Admin()
{
    // Made at the first call, once, even if several threads ask together. The pointer returned
    // stays the backend's, so callers must not delete it or keep it longer than the backend.
    std::call_once(m_adminOnce, [this] { m_admin = std::make_unique<CIppAdmin>(*this); });
    return m_admin.get();
}

} // namespace presslet::spooler::ipp
