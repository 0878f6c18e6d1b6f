// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppName.h"

#include <cctype>
#include <cstdlib>

namespace presslet::spooler::ipp {

namespace {

// Takes one to five digits, a length at which atoi cannot overflow an int. "00631" gives 631; "0"
// and "70000" are refused by the range check, though port has been written by then.
bool ParsePort(const std::string& text, int& port)
{
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    port = std::atoi(text.c_str());
    return port >= 1 && port <= 65535;
}

// "host", "host:port", "[v6]" or "[v6]:port".
bool SplitHostPort(const std::string& text, std::string& host, int& port)
{
    port = 0;
    if (!text.empty() && text[0] == '[') {
        auto close = text.find(']');
        if (close == std::string::npos)
            return false;
        host = text.substr(0, close + 1);
        std::string rest = text.substr(close + 1);
        if (!rest.empty() && (rest[0] != ':' || !ParsePort(rest.substr(1), port)))
            return false;
    } else {
        // The first colon ends the host, so a bare IPv6 address fails here: "::1" leaves an empty
        // host and the port text ":1". With no colon, substr takes the whole text and the port
        // stays 0.
        auto colon = text.find(':');
        host = text.substr(0, colon);
        if (colon != std::string::npos && !ParsePort(text.substr(colon + 1), port))
            return false;
    }
    return CIppName::IsValidHost(host);
}

} // namespace

std::string Lower(const std::string& s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool CIppName::IsValidHost(const std::string& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    if (host[0] == '[') {
        // "[::]" is the shortest form let through. Between the brackets only the characters are
        // checked, not the address grammar.
        if (host.size() < 4 || host.back() != ']')
            return false;
        for (std::size_t i = 1; i + 1 < host.size(); ++i) {
            char c = host[i];
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return false;
        }
        return true;
    }
    for (char c : host) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
            return false;
    }
    return host.front() != '.' && host.front() != '-';
}

bool CIppName::IsValidQueue(const std::string& queue)
{
    // CUPS's own rule for destination names, plus '%' so that a name never
    // reads as an escape, and at most 127 bytes.
    if (queue.empty() || queue.size() > 127)
        return false;
    // Dot segments would climb out of /printers/ in a request path.
    if (queue == "." || queue == "..")
        return false;
    for (unsigned char c : queue) {
        if (c <= ' ' || c == 127 || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' ||
            c == '#' || c == '%')
            return false;
    }
    return true;
}

bool CIppName::IsValidPrinterName(const std::string& name)
{
    if (name.empty() || name.front() == ' ' || name.back() == ' ' ||
        name.find("  ") != std::string::npos)
        return false;
    // Each single space stands where CUPS would accept any name character.
    std::string joined(name);
    for (char& c : joined)
        if (c == ' ')
            c = '_';
    return IsValidQueue(joined);
}

DWORD CIppName::Parse(const std::string& name, CIppName& out)
{
    out = CIppName();
    if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') {
        auto sep = name.find('\\', 2);
        if (sep == std::string::npos)
            return ERROR_INVALID_PRINTER_NAME;
        if (!SplitHostPort(name.substr(2, sep - 2), out.m_sHost, out.m_nPort))
            return ERROR_INVALID_PRINTER_NAME;
        out.m_sQueue = name.substr(sep + 1);
        out.m_bRemoteForm = true;
    } else {
        out.m_sQueue = name;
    }
    if (!IsValidPrinterName(out.m_sQueue))
        return ERROR_INVALID_PRINTER_NAME;
    return ERROR_SUCCESS;
}

DWORD CIppName::ParseServer(const std::string& name, CIppName& out)
{
    out = CIppName();
    if (name.size() < 3 || name[0] != '\\' || name[1] != '\\')
        return ERROR_INVALID_PRINTER_NAME;
    auto sep = name.find('\\', 2);
    std::string server = name.substr(2, sep == std::string::npos ? std::string::npos : sep - 2);
    if (!SplitHostPort(server, out.m_sHost, out.m_nPort))
        return ERROR_INVALID_PRINTER_NAME;
    out.m_bRemoteForm = true;
    if (sep != std::string::npos) {
        out.m_sQueue = name.substr(sep + 1);
        if (!out.m_sQueue.empty() && !IsValidPrinterName(out.m_sQueue))
            return ERROR_INVALID_PRINTER_NAME;
    }
    return ERROR_SUCCESS;
}

std::string CIppName::Encode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Unsigned bytes keep the table index between 0 and 15: a space becomes "%20" and byte 0xE9
    // becomes "%E9".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string CIppName::PrinterResource(const std::string& queue)
{
    return "/printers/" + Encode(queue);
}

std::string CIppName::ServerPart(const std::string& openName)
{
    if (openName.size() < 2 || openName[0] != '\\' || openName[1] != '\\')
        return std::string();
    auto sep = openName.find('\\', 2);
    return sep == std::string::npos ? openName : openName.substr(0, sep);
}

bool CIppName::IsLoopback(const std::string& host)
{
    if (host.empty() || host[0] == '/')
        return true;
    const std::string h = Lower(host);
    if (h == "localhost" || h == "[::1]" || h == "::1")
        return true;
    // 127.0.0.0/8, written as a dotted quad.
    if (h.compare(0, 4, "127.") != 0)
        return false;
    int dots = 0;
    // Digits and exactly three dots are required, so a DNS name such as "127.a.b.c" is not taken
    // for loopback, and neither is the short form "127.1".
    for (char c : h) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3;
}

} // namespace presslet::spooler::ipp
