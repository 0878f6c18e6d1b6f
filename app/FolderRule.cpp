// SPDX-License-Identifier: Apache-2.0
#include "app/FolderRule.h"

#include <QCoreApplication>
#include <algorithm>
#include <cctype>

#include "platform/win32/WinSpool.h"

namespace {

// Decides which printers a rule folder holds and carries the rule in the folder's section name.
// SectionName appends the marker, a token and ">" to the label, escaping the argument;
// ParseSectionName takes the same form apart and unescapes it. Matches tests one printer's facts
// against the rule, without regard to case for server, name and comment. An object without a rule
// matches nothing, and its section name is the plain label.
constexpr const char kMarker[] = " <rule:";

std::string Lower(std::string s)
{
    // std::tolower needs an unsigned char's value; bytes above 0x7F are negative where char is
    // signed.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool ContainsNoCase(const std::string& sText, const std::string& sPart)
{
    // An empty part is found in every text, so Matches rejects an empty argument before it gets
    // here.
    return Lower(sText).find(Lower(sPart)) != std::string::npos;
}

// The argument inside the brackets: no bracket, no control character, no
// bare percent sign, so that the end of the rule is always the last ">".
std::string Escape(const std::string& s)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        // The percent sign is escaped too, or Unescape would misread it: "5%<" becomes "5%25%3C".
        if (c == '%' || c == '<' || c == '>' || c < 0x20 || c == 0x7f) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool Unescape(const std::string& s, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<' || s[i] == '>')
            return false;
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Two digits must follow: "%4" at the end is refused, "%41" gives "A".
        if (i + 2 >= s.size())
            return false;
        const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::string Tr(const char* pszText)
{
    return QCoreApplication::translate("Rule folders", pszText).toStdString();
}

} // namespace

bool CFolderRule::TakesArgument(Kind eKind)
{
    return eKind == RULE_OF_SERVER || eKind == RULE_NAME_CONTAINS;
}

bool CFolderRule::IsComplete() const
{
    return IsRule() && (!TakesArgument(m_eKind) || !m_sArgument.empty());
}

bool CFolderRule::Matches(const PrinterFacts& f, bool bTonerLow,
                          const std::string& sLocalServer) const
{
    switch (m_eKind) {
    case RULE_NOT_READY:
        // Facts that are not valid never match; a paused printer matches even when AttentionReason
        // returns nothing.
        return f.bValid &&
               (!AttentionReason(f, bTonerLow).empty() || (f.dwStatus & PRINTER_STATUS_PAUSED));
    case RULE_WITH_JOBS:
        return f.bValid && f.cJobs > 0;
    case RULE_OF_SERVER:
        // A printer with no server name counts under sLocalServer; the whole names must be equal,
        // not just a part.
        return !m_sArgument.empty() &&
               Lower(f.sServer.empty() ? sLocalServer : f.sServer) == Lower(m_sArgument);
    case RULE_NAME_CONTAINS:
        return !m_sArgument.empty() &&
               (ContainsNoCase(f.sName, m_sArgument) || ContainsNoCase(f.sComment, m_sArgument));
    default:
        return false;
    }
}

std::string CFolderRule::Describe() const
{
    switch (m_eKind) {
    case RULE_NOT_READY:
        // The macro only marks the text for the translation tools, which cannot see a literal
        // passed through Tr.
        return Tr(QT_TRANSLATE_NOOP("Rule folders", "Printers not ready"));
    case RULE_WITH_JOBS:
        return Tr(QT_TRANSLATE_NOOP("Rule folders", "Printers with jobs"));
    case RULE_OF_SERVER:
        return QCoreApplication::translate("Rule folders", "Printers of server %1")
            .arg(QString::fromStdString(m_sArgument))
            .toStdString();
    case RULE_NAME_CONTAINS:
        return QCoreApplication::translate("Rule folders",
                                           "Printers whose name or comment contains %1")
            .arg(QString::fromStdString(m_sArgument))
            .toStdString();
    default:
        return std::string();
    }
}

std::string CFolderRule::SectionName(const std::string& sLabel) const
{
    std::string sToken;
    switch (m_eKind) {
    case RULE_NOT_READY:
        sToken = "not-ready";
        break;
    case RULE_WITH_JOBS:
        sToken = "with-jobs";
        break;
    case RULE_OF_SERVER:
        sToken = "server=" + Escape(m_sArgument);
        break;
    case RULE_NAME_CONTAINS:
        sToken = "contains=" + Escape(m_sArgument);
        break;
    default:
        return sLabel;
    }
    return sLabel + kMarker + sToken + ">";
}

bool CFolderRule::ParseSectionName(const std::string& sSection, std::string& sLabel,
                                   CFolderRule& rule)
{
    if (sSection.empty() || sSection.back() != '>')
        return false;
    // The last marker is the rule's own, since an escaped argument holds no "<"; the label may
    // contain the same text. At 0 there would be no label.
    const size_t at = sSection.rfind(kMarker);
    if (at == std::string::npos || at == 0)
        return false;
    // sizeof counts the closing NUL, hence the minus one. In "Lab <rule:with-jobs>" the marker is
    // at 3, from is 10 and the token is 20 - 1 - 10 = 9 characters.
    const size_t from = at + sizeof kMarker - 1;
    const std::string sToken = sSection.substr(from, sSection.size() - 1 - from);
    CFolderRule parsed;
    auto withArgument = [&](const char* pszKey, Kind eKind) {
        const std::string key = pszKey;
        if (sToken.compare(0, key.size(), key) != 0)
            return false;
        std::string sArg;
        if (!Unescape(sToken.substr(key.size()), sArg) || sArg.empty())
            return false;
        parsed = CFolderRule(eKind, sArg);
        return true;
    };
    if (sToken == "not-ready")
        parsed = CFolderRule(RULE_NOT_READY, std::string());
    else if (sToken == "with-jobs")
        parsed = CFolderRule(RULE_WITH_JOBS, std::string());
    else if (!withArgument("server=", RULE_OF_SERVER) &&
             !withArgument("contains=", RULE_NAME_CONTAINS))
        return false;
    // Written only after every check has passed, so a refused name leaves both outputs as they
    // were.
    sLabel = sSection.substr(0, at);
    rule = parsed;
    return true;
}
