// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/MprServers.h"

#include <algorithm>
#include <cctype>

#include "platform/win32/Registry.h"

namespace presslet::win32 {
namespace {

// Keeps the current user's list of named servers as one registry string, with entries separated by
// semicolons. Reading splits the string and passes each piece through NormalizeServerName,
// dropping those it rejects. Adding and removing both read the whole list, change it in memory and
// write it all back, so a rejected entry also disappears from the registry at the next successful
// write. Accepted names cannot contain a semicolon, which keeps the separator unambiguous.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        // Empty pieces are skipped, so "a;;b;" yields just "a" and "b", and an empty text yields
        // nothing.
        if (end > at)
            out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Replaces the whole value and returns the registry's error code. An empty list is stored as an
// empty string; the value is not deleted.
DWORD Store(const std::vector<std::string>& servers)
{
    std::string text;
    for (const auto& s : servers)
        text += (text.empty() ? "" : ";") + s;
    HKEY key = nullptr;
    LONG e = RegCreateKeyExA(HKEY_CURRENT_USER, kNamedServersKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                             &key, nullptr);
    if (e != ERROR_SUCCESS)
        return static_cast<DWORD>(e);
    // The size includes the terminating null, as REG_SZ data expects.
    e = RegSetValueExA(key, kNamedServersValue, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return static_cast<DWORD>(e);
}

bool SameName(const std::string& a, const std::string& b)
{
    // Lengths are compared first because std::equal takes no end for the second string and would
    // otherwise run past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// Returns the cleaned name, or an empty string when it is not acceptable. For example, "\\PRN1:631
// " becomes "PRN1:631"; letter case is kept, and SameName ignores it later.
std::string NormalizeServerName(const std::string& server)
{
    std::string name = server;
    while (!name.empty() && name.front() == '\\')
        name.erase(0, 1);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.pop_back();
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
        name.erase(0, 1);
    // The limit covers the whole text, including brackets and port.
    if (name.empty() || name.size() > 255)
        return std::string();
    // A host name, an IPv4 address or a bracketed IPv6 address, then
    // optionally a colon and a port.
    std::string host = name, port;
    // Brackets separate the address's own colons from the port's. In "[fe80::1]:9100" close is 8,
    // so host is the 7 characters "fe80::1" and port starts at index 10.
    if (name.front() == '[') {
        const std::size_t close = name.find(']');
        if (close == std::string::npos)
            return std::string();
        host = name.substr(1, close - 1);
        if (close + 1 < name.size()) {
            if (name[close + 1] != ':')
                return std::string();
            port = name.substr(close + 2);
        }
        for (char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return std::string();
    } else {
        // Splits at the first colon, so an unbracketed "fe80::1" gives port ":1", which the digit
        // test below refuses.
        const std::size_t colon = name.find(':');
        if (colon != std::string::npos) {
            host = name.substr(0, colon);
            port = name.substr(colon + 1);
            if (port.empty())
                return std::string();
        }
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
                return std::string();
    }
    if (host.empty())
        return std::string();
    if (name.find(':') != std::string::npos && name.front() != '[' && port.empty())
        return std::string();
    if (!port.empty()) {
        // The five-character cap and the digit test must precede std::stoi, which throws on
        // non-numeric or overflowing text. "99999" gets through here and fails the range test.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return std::string();
        const int n = std::stoi(port);
        if (n < 1 || n > 65535)
            return std::string();
    }
    return name;
}

std::vector<std::string> NamedServers()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kNamedServersKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0, cb = 0;
    std::string text;
    // The first query passes no buffer and only learns the size; the second reads into a buffer of
    // that size. Any failure or another value type leaves the text empty, which gives an empty
    // list.
    if (RegQueryValueExA(key, kNamedServersValue, nullptr, &type, nullptr, &cb) == ERROR_SUCCESS &&
        type == REG_SZ && cb > 0) {
        std::string buffer(cb, '\0');
        // Assigning from c_str() stops at the first null, dropping the terminator that cb counts.
        if (RegQueryValueExA(key, kNamedServersValue, nullptr, &type,
                             reinterpret_cast<BYTE*>(buffer.data()), &cb) == ERROR_SUCCESS)
            text.assign(buffer.c_str());
    }
    RegCloseKey(key);
    std::vector<std::string> out;
    for (const auto& s : Split(text)) {
        const std::string name = NormalizeServerName(s);
        if (!name.empty())
            out.push_back(name);
    }
    return out;
}

DWORD AddNamedServer(const std::string& server)
{
    const std::string name = NormalizeServerName(server);
    if (name.empty())
        return ERROR_INVALID_NAME;
    std::vector<std::string> servers = NamedServers();
    // The port is part of the comparison: "prn1" and "PRN1" clash, but "prn1" and "prn1:631" are
    // separate entries.
    for (const auto& s : servers)
        if (SameName(s, name))
            return ERROR_ALREADY_EXISTS;
    servers.push_back(name);
    return Store(servers);
}

DWORD RemoveNamedServer(const std::string& server)
{
    const std::string name = NormalizeServerName(server);
    std::vector<std::string> servers = NamedServers();
    // An unacceptable name normalizes to an empty string, which matches nothing because
    // NamedServers returns no empty names, so the result is ERROR_NOT_FOUND. Duplicates differing
    // only in case are all removed together.
    const auto end = std::remove_if(servers.begin(), servers.end(),
                                    [&](const std::string& s) { return SameName(s, name); });
    if (end == servers.end())
        return ERROR_NOT_FOUND;
    servers.erase(end, servers.end());
    return Store(servers);
}

} // namespace presslet::win32
