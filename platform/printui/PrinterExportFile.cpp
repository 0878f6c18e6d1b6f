// SPDX-License-Identifier: Apache-2.0
#include "platform/printui/PrinterExportFile.h"

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <cctype>
#include <set>

#include "platform/framework/LocalText.h"
#include "platform/printui/PrintUiCommon.h"

namespace presslet::printui {

namespace {

constexpr const char* kMagic = "presslet-printers";
constexpr const char* kEnd = "[end]";
// Driver descriptions are cut into lines at their own line ends, and long
// runs without one into pieces of this many bytes.
constexpr std::size_t kPpdPiece = 1024;

// Length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t Utf8Length(const std::string& s, std::size_t i)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF; // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    if (b(i + 1) < lo || b(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF)
            return 0;
    return n;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool SameName(const std::string& a, const std::string& b)
{
    // Queue names are compared without regard to ASCII case by the servers.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

const char* AccessWord(spooler::AccessMode m)
{
    switch (m) {
    case spooler::AccessMode::OnlyListed:
        return "only-listed";
    case spooler::AccessMode::AllButListed:
        return "all-but-listed";
    case spooler::AccessMode::Everyone:
        break;
    }
    return "everyone";
}

void Put(std::string& out, const char* key, const std::string& value)
{
    out += key;
    out += '=';
    out += EscapePrinterFileValue(value);
    out += '\n';
}

void PutIfAny(std::string& out, const char* key, const std::string& value)
{
    if (!value.empty())
        Put(out, key, value);
}

void WriteOne(std::string& out, const spooler::PrinterDefinition& d)
{
    out += d.bClass ? "[class]\n" : "[printer]\n";
    Put(out, "name", d.sName);
    PutIfAny(out, "description", d.sComment);
    PutIfAny(out, "location", d.sLocation);
    // A password that reached the definition still stays out of the file.
    const std::string device = WithoutPassword(d.sDevice);
    PutIfAny(out, "device", device);
    if (d.bDeviceCredentialsDropped || device != d.sDevice)
        Put(out, "device-credentials", "dropped");
    PutIfAny(out, "make-model", d.sMakeModel);
    Put(out, "shared", d.bShared ? "yes" : "no");
    PutIfAny(out, "error-policy", d.sErrorPolicy);
    PutIfAny(out, "op-policy", d.sOpPolicy);
    PutIfAny(out, "banner-start", d.sBannerStart);
    PutIfAny(out, "banner-end", d.sBannerEnd);
    Put(out, "access", AccessWord(d.access));
    for (const std::string& u : d.users)
        Put(out, "user", u);
    for (const std::string& m : d.members)
        Put(out, "member", m);
    for (const auto& [keyword, value] : d.defaults) {
        // The keyword ends at the first '=' the value holds unescaped.
        std::string k = EscapePrinterFileValue(keyword);
        std::string escaped;
        for (char c : k)
            escaped += c == '=' ? std::string("\\x3D") : std::string(1, c);
        out += "default=" + escaped + "=" + EscapePrinterFileValue(value) + "\n";
    }
    for (std::size_t at = 0; at < d.sPpd.size();) {
        std::size_t end = d.sPpd.find('\n', at);
        end = end == std::string::npos ? d.sPpd.size() : end + 1;
        end = std::min(end, at + kPpdPiece);
        Put(out, "ppd", d.sPpd.substr(at, end - at));
        at = end;
    }
    out += '\n';
}

// The reader's state for one section.
struct Section {
    spooler::PrinterDefinition def;
    int nLine = 0;
    bool bKnown = false; // [printer] or [class]; others are passed over
    std::set<std::string> seen;
    bool bName = false;
};

} // namespace

std::string EscapePrinterFileValue(const std::string& value)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c >= 0x80) {
            // Well-formed UTF-8 stays readable; any other byte is escaped,
            // so that the file is always UTF-8 and every byte comes back.
            const std::size_t n = Utf8Length(value, i);
            if (n != 0) {
                out.append(value, i, n);
                i += n;
                continue;
            }
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

bool UnescapePrinterFileValue(const std::string& text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            if (i + 2 >= text.size())
                return false;
            const int h = HexDigit(text[i + 1]), l = HexDigit(text[i + 2]);
            if (h < 0 || l < 0)
                return false;
            out += static_cast<char>(h * 16 + l);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

std::string WritePrinterFile(const std::vector<spooler::PrinterDefinition>& defs)
{
    std::string out = std::string(kMagic) + " " + std::to_string(kPrinterFileMajor) + "." +
                      std::to_string(kPrinterFileMinor) + "\n";
    out += "# Printer definitions for Presslet's Import Printers. Device passwords are never "
           "written.\n\n";
    // Classes come after the printers they may name.
    for (const spooler::PrinterDefinition& d : defs)
        if (!d.bClass)
            WriteOne(out, d);
    for (const spooler::PrinterDefinition& d : defs)
        if (d.bClass)
            WriteOne(out, d);
    out += kEnd;
    out += '\n';
    return out;
}

bool ReadPrinterFile(const std::string& text, std::vector<spooler::PrinterDefinition>& out,
                     PrinterFileProblem& problem, std::vector<PrinterFileProblem>* pIgnored)
{
    out.clear();
    problem = PrinterFileProblem();
    auto fail = [&](int line, const QString& why) {
        problem.nLine = line;
        problem.sText = ToLocal(why);
        out.clear();
        return false;
    };
    auto ignore = [&](int line, const QString& why) {
        if (pIgnored != nullptr)
            pIgnored->push_back({line, ToLocal(why)});
    };

    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        // Values never hold a bare CR, so one before the LF is the line end
        // of a file that went through another system.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    if (!lines.empty() && lines[0].compare(0, 3, "\xEF\xBB\xBF") == 0)
        lines[0].erase(0, 3);

    // Header: "presslet-printers MAJOR.MINOR".
    const std::string magic = std::string(kMagic) + " ";
    if (lines.empty() || lines[0].compare(0, magic.size(), magic) != 0)
        return fail(
            1, QCoreApplication::translate("presslet::printui",
                                           "This is not a file of printers exported by Presslet."));
    {
        const std::string version = lines[0].substr(magic.size());
        const auto dot = version.find('.');
        const auto digits = [](const std::string& s) {
            return !s.empty() && s.size() <= 6 &&
                   std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (dot == std::string::npos || !digits(version.substr(0, dot)) ||
            !digits(version.substr(dot + 1)))
            return fail(1, QCoreApplication::translate("presslet::printui",
                                                       "The file's version line cannot be read."));
        const int major = std::stoi(version.substr(0, dot));
        if (major > kPrinterFileMajor)
            return fail(1, QCoreApplication::translate(
                               "presslet::printui",
                               "The file was written in version %1 of the printer file format; "
                               "this program reads version %2 and older.")
                               .arg(QString::fromStdString(version))
                               .arg(kPrinterFileMajor));
        if (major < 1)
            return fail(1, QCoreApplication::translate("presslet::printui",
                                                       "The file's version line cannot be read."));
    }

    Section cur;
    bool bInSection = false;
    bool bEnded = false;
    auto finish = [&]() -> bool {
        if (!bInSection || !cur.bKnown)
            return true;
        if (!cur.bName)
            return fail(cur.nLine, QCoreApplication::translate("presslet::printui",
                                                               "The section has no name."));
        out.push_back(std::move(cur.def));
        return true;
    };

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const std::string& line = lines[i];
        if (bEnded) {
            if (!line.empty() && line[0] != '#')
                return fail(
                    n, QCoreApplication::translate("presslet::printui",
                                                   "There is text after the file's end line."));
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']')
                return fail(n, QCoreApplication::translate("presslet::printui",
                                                           "A section line must end with \"]\"."));
            if (!finish())
                return false;
            if (line == kEnd) {
                bEnded = true;
                bInSection = false;
                continue;
            }
            cur = Section();
            cur.nLine = n;
            bInSection = true;
            const std::string kind = line.substr(1, line.size() - 2);
            cur.bKnown = kind == "printer" || kind == "class";
            cur.def.bClass = kind == "class";
            if (!cur.bKnown)
                ignore(n, QCoreApplication::translate(
                              "presslet::printui", "A section of an unknown kind is passed over."));
            continue;
        }
        const auto eq = line.find('=');
        const std::string key = eq == std::string::npos ? std::string() : line.substr(0, eq);
        const bool bKey = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        });
        if (!bKey)
            return fail(
                n, QCoreApplication::translate("presslet::printui",
                                               "The line is neither a section nor \"key=value\"."));
        const std::string raw = line.substr(eq + 1);
        if (!bInSection) {
            ignore(n, QCoreApplication::translate("presslet::printui",
                                                  "A key outside any section is passed over."));
            continue;
        }
        if (!cur.bKnown)
            continue;

        spooler::PrinterDefinition& d = cur.def;
        if (key == "default") {
            const auto split = raw.find('=');
            std::string keyword, value;
            if (split == std::string::npos || split == 0)
                return fail(n, QCoreApplication::translate("presslet::printui",
                                                           "A default needs \"keyword=value\"."));
            if (!UnescapePrinterFileValue(raw.substr(0, split), keyword) ||
                !UnescapePrinterFileValue(raw.substr(split + 1), value))
                return fail(n, QCoreApplication::translate(
                                   "presslet::printui",
                                   "The value holds a \"\\\" that is not one of the escapes "
                                   "\\\\, \\n, \\r, \\t or \\xHH."));
            d.defaults.emplace_back(std::move(keyword), std::move(value));
            continue;
        }
        std::string value;
        if (!UnescapePrinterFileValue(raw, value))
            return fail(n, QCoreApplication::translate(
                               "presslet::printui",
                               "The value holds a \"\\\" that is not one of the escapes "
                               "\\\\, \\n, \\r, \\t or \\xHH."));
        static const char* const lists[] = {"user", "member", "ppd"};
        const bool bList = std::find_if(std::begin(lists), std::end(lists),
                                        [&](const char* k) { return key == k; }) != std::end(lists);
        if (!bList && !cur.seen.insert(key).second)
            return fail(n, QCoreApplication::translate("presslet::printui",
                                                       "\"%1\" is given twice in one section.")
                               .arg(FromLocal(key)));
        auto yesNo = [&](bool& target) {
            if (value != "yes" && value != "no")
                return fail(
                    n, QCoreApplication::translate("presslet::printui", "\"%1\" takes yes or no.")
                           .arg(FromLocal(key)));
            target = value == "yes";
            return true;
        };
        if (key == "name") {
            if (value.empty())
                return fail(n,
                            QCoreApplication::translate("presslet::printui", "The name is empty."));
            for (const spooler::PrinterDefinition& other : out)
                if (SameName(other.sName, value))
                    return fail(
                        n, QCoreApplication::translate("presslet::printui",
                                                       "The name \"%1\" is given to two printers.")
                               .arg(FromLocal(value)));
            d.sName = value;
            cur.bName = true;
        } else if (key == "description") {
            d.sComment = value;
        } else if (key == "location") {
            d.sLocation = value;
        } else if (key == "device") {
            d.sDevice = value;
        } else if (key == "device-credentials") {
            if (value != "dropped")
                return fail(
                    n, QCoreApplication::translate(
                           "presslet::printui", "\"device-credentials\" takes only \"dropped\"."));
            d.bDeviceCredentialsDropped = true;
        } else if (key == "make-model") {
            d.sMakeModel = value;
        } else if (key == "shared") {
            if (!yesNo(d.bShared))
                return false;
        } else if (key == "error-policy") {
            d.sErrorPolicy = value;
        } else if (key == "op-policy") {
            d.sOpPolicy = value;
        } else if (key == "banner-start") {
            d.sBannerStart = value;
        } else if (key == "banner-end") {
            d.sBannerEnd = value;
        } else if (key == "access") {
            if (value == "everyone")
                d.access = spooler::AccessMode::Everyone;
            else if (value == "only-listed")
                d.access = spooler::AccessMode::OnlyListed;
            else if (value == "all-but-listed")
                d.access = spooler::AccessMode::AllButListed;
            else
                return fail(n, QCoreApplication::translate(
                                   "presslet::printui",
                                   "\"access\" takes everyone, only-listed or all-but-listed."));
        } else if (key == "user") {
            d.users.push_back(value);
        } else if (key == "member") {
            if (!d.bClass)
                return fail(n, QCoreApplication::translate("presslet::printui",
                                                           "Only a class has members."));
            d.members.push_back(value);
        } else if (key == "ppd") {
            if (d.bClass)
                return fail(n, QCoreApplication::translate("presslet::printui",
                                                           "A class has no driver description."));
            d.sPpd += value;
        } else {
            ignore(n,
                   QCoreApplication::translate(
                       "presslet::printui", "The key \"%1\" is not known here and is passed over.")
                       .arg(FromLocal(key)));
        }
    }
    if (!bEnded) {
        const int last = static_cast<int>(lines.size());
        return fail(last, QCoreApplication::translate(
                              "presslet::printui",
                              "The file ends before its end line \"[end]\": it was cut short."));
    }
    return true;
}

std::string PrinterFileProblemText(const PrinterFileProblem& problem)
{
    if (problem.nLine <= 0)
        return problem.sText;
    return ToLocal(QCoreApplication::translate("presslet::printui", "Line %1: %2")
                       .arg(problem.nLine)
                       .arg(FromLocal(problem.sText)));
}

} // namespace presslet::printui
