// SPDX-License-Identifier: Apache-2.0
#include "app/PrinterCopies.h"

#include <cstdio>
#include <vector>

#include "platform/framework/LocalText.h"
#include "platform/win32/Credentials.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/SpoolerBackend.h"

// The initializer copies every field, pointers included; each text pointer is then redirected to a
// string owned here.
CPrinterInfoCopy::CPrinterInfoCopy(const PRINTER_INFO_2A& source) : m_info(source)
{
    m_info.pServerName = Keep(source.pServerName);
    m_info.pPrinterName = Keep(source.pPrinterName);
    m_info.pShareName = Keep(source.pShareName);
    m_info.pPortName = Keep(source.pPortName);
    m_info.pDriverName = Keep(source.pDriverName);
    m_info.pComment = Keep(source.pComment);
    m_info.pLocation = Keep(source.pLocation);
    m_info.pSepFile = Keep(source.pSepFile);
    m_info.pPrintProcessor = Keep(source.pPrintProcessor);
    m_info.pDatatype = Keep(source.pDatatype);
    m_info.pParameters = Keep(source.pParameters);
    // Neither is carried to a copy; the spooler takes its defaults.
    m_info.pDevMode = nullptr;
    m_info.pSecurityDescriptor = nullptr;
}

LPSTR CPrinterInfoCopy::Keep(const char* text)
{
    if (!text)
        return nullptr;
    // Each string has its own allocation because a short std::string keeps its characters inside
    // itself. Stored directly in the vector, it would move when the vector grows, and pointers
    // handed out earlier would dangle.
    m_strings.push_back(std::make_unique<std::string>(text));
    return m_strings.back()->data();
}

std::string CPrinterCopies::Pattern(const std::string& sName)
{
    // "Laser" becomes "Laser_%u", while "Lab%u" already says where the number goes and stays as it
    // is.
    return sName.find("%u") == std::string::npos ? sName + "_%u" : sName;
}

std::string CPrinterCopies::Format(const std::string& sPattern, unsigned n)
{
    const std::string number = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < sPattern.size(); ++i) {
        // Replaced by hand rather than with printf, so any other percent sign in a name is plain
        // text: "50%_%u" with 3 gives "50%_3". Every %u is filled in, not just the first.
        if (sPattern[i] == '%' && i + 1 < sPattern.size() && sPattern[i + 1] == 'u') {
            out += number;
            ++i;
        } else {
            out += sPattern[i];
        }
    }
    return out;
}

std::string CPrinterCopies::ShortcutName(const char* pServerName, const std::string& sPrinter,
                                         const std::string& sShare)
{
    std::string name = pServerName ? std::string(pServerName) + "\\" : std::string();
    // Server \\SRV with share LJ gives \\SRV\LJ; with an empty share the printer name takes its
    // place.
    return name + (sShare.empty() ? sPrinter : sShare);
}

DWORD CPrinterCopies::Install(const PRINTER_INFO_2A& source, const std::string& sNewName,
                              const std::string& sShareName, unsigned nCopies,
                              const std::function<void(const std::string&)>& onInstalled,
                              std::string& sMessage)
{
    sMessage.clear();
    const std::string namePattern = Pattern(sNewName);
    const std::string sharePattern = Pattern(sShareName);
    PRINTER_INFO_2A info = source;
    for (unsigned i = 0; i < nCopies; ++i) {
        std::string name = nCopies > 1 ? Format(namePattern, i) : sNewName;
        std::string share = nCopies > 1 ? Format(sharePattern, i) : sShareName;
        info.pPrinterName = name.data();
        info.pShareName = share.data();
        // A server that refuses who we are gets the connection store's
        // credentials (asked once) and the copy is tried again.
        HANDLE h = nullptr;
        std::string words;
        DWORD e = presslet::spooler::RunWithCredentials(
            source.pServerName ? source.pServerName : std::string(), [&]() -> DWORD {
                presslet::spooler::SetLastServerMessage(std::string());
                h = AddPrinterA(source.pServerName, 2, reinterpret_cast<LPBYTE>(&info));
                const DWORD r = h ? ERROR_SUCCESS : GetLastError();
                words = presslet::spooler::LastServerMessage();
                return h || r != ERROR_SUCCESS ? r : DWORD(ERROR_DUP_NAME);
            });
        if (!h) {
            if (e == 0)
                e = ERROR_DUP_NAME;
            char text[1024] = "";
            if (!words.empty() || FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, e, 0, text,
                                                 sizeof text, nullptr) > 0) {
                // The server's own words say more than the error number.
                std::string t = words.empty() ? TranslateErrorText(text) : words;
                while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
                    t.pop_back();
                std::vector<char> line(t.size() + name.size() + 32);
                std::snprintf(line.data(), line.size(), "ERROR(0x%X): %s (%s)", e, t.c_str(),
                              name.c_str());
                sMessage = line.data();
            }
            return e;
        }
        // The share name as the spooler made it: a spooler without share
        // names of its own (CUPS) shares the queue under its name.
        std::string shared = share;
        DWORD cbNeeded = 0;
        GetPrinterA(h, 2, nullptr, 0, &cbNeeded);
        if (cbNeeded > 0) {
            std::vector<BYTE> buffer(cbNeeded);
            if (GetPrinterA(h, 2, buffer.data(), cbNeeded, &cbNeeded)) {
                const auto* made = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
                if (made->pShareName && *made->pShareName)
                    shared = made->pShareName;
            }
        }
        ClosePrinter(h);
        if (onInstalled)
            onInstalled(ShortcutName(source.pServerName, name, shared));
    }
    return ERROR_SUCCESS;
}
