// SPDX-License-Identifier: Apache-2.0
// The ipp backend's network without a network: DNS-SD answers (one recorded
// beside a sharing cupsd) grouped into servers and domains, and the servers
// named in the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppBrowse.h"
#include "platform/win32/MprServers.h"
#include "tests/settings/TempRegistry.h"

using namespace presslet::spooler;
using namespace presslet::spooler::ipp;
using presslet::win32::AddNamedServer;
using presslet::win32::NamedServers;
using presslet::win32::NormalizeServerName;
using presslet::win32::RemoveNamedServer;

namespace {

// avahi-browse writes bytes outside letters and digits as \DDD (decimal).
std::string Unescape(const std::string& s)
{
    // Each escape is a backslash and three decimal digits, so "a\032\064\032b" becomes "a @ b": 32
    // is the space and 64 the at sign.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() + 1 &&
            std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            // std::stoi reads base 10 here, so the leading zero in "032" does not make it octal.
            out += static_cast<char>(std::stoi(s.substr(i + 1, 3)));
            // Together with the loop's own increment this steps over four characters, the
            // backslash and its three digits.
            i += 3;
        } else {
            // A backslash without a digit after it also lands here and is kept as it stands.
            out += s[i];
        }
    }
    return out;
}

// "=;lo;IPv4;name;type;domain;host;address;port;"txt" "txt"..."
std::vector<DnssdService> Recorded()
{
    std::ifstream in(PRESSLET_RECORDED_DNSSD);
    std::vector<DnssdService> out;
    std::string line;
    while (std::getline(in, line)) {
        // Resolved services start with '='. Lines with other markers are skipped, because they do
        // not carry the host, port and TXT fields read below.
        if (line.empty() || line[0] != '=')
            continue;
        std::vector<std::string> f;
        std::size_t at = 0;
        // Nine fields end in a semicolon. After the loop f[0] to f[8] are filled and "at" points
        // to the start of the TXT part, which is not split at semicolons.
        for (int i = 0; i < 9; ++i) {
            std::size_t semi = line.find(';', at);
            f.push_back(line.substr(at, semi - at));
            at = semi + 1;
        }
        DnssdService s;
        s.sName = Unescape(f[3]);
        // The recording holds avahi's readable type name, while the grouping works on the DNS-SD
        // type. Any name other than the secure one is taken as plain _ipp.
        s.sType = f[4] == "Secure Internet Printer" ? "_ipps._tcp" : "_ipp._tcp";
        s.sDomain = f[5];
        s.sHost = f[6];
        s.sAddress = f[7];
        s.nPort = std::stoi(f[8]);
        std::string txt = line.substr(at);
        // The walk goes from one opening quote to the next: "end" is the closing quote, and the
        // search resumes behind it. Resuming on the closing quote would read the gap between two
        // pairs as a pair.
        for (std::size_t q = txt.find('"'); q != std::string::npos; q = txt.find('"', q)) {
            std::size_t end = txt.find('"', q + 1);
            std::string pair = txt.substr(q + 1, end - q - 1);
            std::size_t eq = pair.find('=');
            // The split is at the first '=', so a value may contain more of them. A key without
            // '=' is stored with an empty value.
            s.txt[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
            q = end + 1;
        }
        out.push_back(std::move(s));
    }
    return out;
}

// Puts the recorded answer in place of a live DNS-SD lookup and walks the resulting network tree
// one level at a time.
class IppBrowse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The source is set through a free function and not on the backend, so it would outlast
        // the test if TearDown did not reset it.
        SetDnssdSource([](std::vector<DnssdService>& out) {
            out = Recorded();
            return DWORD(0);
        });
    }
    void TearDown() override { SetDnssdSource(nullptr); }

    // A null parent asks for the top of the tree; passing an entry from one call as the parent of
    // the next goes one level down. The error is handed out only when the caller asks for it, so
    // tests that leave it out judge by the entries.
    std::vector<NetResourceData> Children(const NetResourceData* parent, DWORD* pError = nullptr)
    {
        std::vector<NetResourceData> out;
        const DWORD e = EnumIppNetResources(m_backend, parent, RESOURCETYPE_PRINT, out);
        if (pError)
            *pError = e;
        return out;
    }

    // Declared before the backend, so it is constructed first and destroyed last: the backend's
    // whole life falls within that of the temporary settings.
    CTempRegistry m_reg;
    // This address is the backend's own server. The test of offered servers names it again and
    // expects it to be left out.
    CIppBackend m_backend{"127.0.0.1:9"};
};

TEST(DnssdGrouping, RecordedAnswerGivesOneCupsServerAndOneDevice)
{
    const auto services = Recorded();
    // Stops here if the recording was not read as expected, since the lines below index into it.
    ASSERT_EQ(services.size(), 3u); // _ipp and _ipps of the queue, _ipp of the device
    EXPECT_EQ(services[0].sName, "presslet_shared @ vm");
    const auto servers = GroupDnssdServers(services);
    ASSERT_EQ(servers.size(), 2u);
    // Ordered by domain, host, then port number.
    const DnssdServer& device = servers[0];
    const DnssdServer& cups = servers[1];
    // For one domain and host the order is numeric: 8631 comes before 39717, while a comparison as
    // text would put "39717" first.
    EXPECT_EQ(device.nPort, 8631);
    EXPECT_TRUE(cups.bCups);
    // The queue was announced as both _ipp and _ipps but is listed once.
    EXPECT_EQ(cups.resources, std::vector<std::string>{"presslet_shared"});
    EXPECT_EQ(cups.sAddress, "127.0.0.1");
    EXPECT_EQ(cups.sDomain, "local");
    EXPECT_EQ(cups.sMakeAndModel, "Generic PostScript Printer");
    EXPECT_EQ(DnssdServerName(cups), "127.0.0.1:39717");
    EXPECT_FALSE(device.bCups);
    EXPECT_EQ(device.resources, std::vector<std::string>{"ipp/print"});
}

TEST(DnssdGrouping, OneHostOverTwoAddressesIsOneServerReachedOverIpv4)
{
    DnssdService v6{"q @ h", "_ipp._tcp",           "local", "h.local", "fe80::1",
                    631,     {{"rp", "printers/q"}}};
    // Same name, host, port and domain, differing in the address alone: this must merge with the
    // first entry.
    DnssdService v4 = v6;
    v4.sAddress = "192.0.2.7";
    // A different domain keeps this entry apart, although host and port are the same. Three
    // services therefore give two servers.
    DnssdService other = v6;
    other.sDomain = "example.org";
    const auto servers = GroupDnssdServers({v6, v4, other});
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].sDomain, "example.org");
    // An IPv6 address is put in brackets, so that its own colons cannot be confused with the one
    // before the port.
    EXPECT_EQ(DnssdServerName(servers[0]), "[fe80::1]:631");
    // The IPv6 entry came first in the input, so the IPv4 address wins by preference and not by
    // position.
    EXPECT_EQ(DnssdServerName(servers[1]), "192.0.2.7:631");
}

TEST_F(IppBrowse, OneNetworkWithTheDomainAndTheNamedServers)
{
    ASSERT_EQ(AddNamedServer("print1.example.org"), 0u);
    ASSERT_EQ(AddNamedServer("\\\\10.1.2.3:8631"), 0u);
    // Already found by DNS-SD: listed once, in its domain.
    ASSERT_EQ(AddNamedServer("127.0.0.1:39717"), 0u);

    auto top = Children(nullptr);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].dwDisplayType, RESOURCEDISPLAYTYPE_NETWORK);
    EXPECT_EQ(top[0].Provider, "IPP Network");

    auto under = Children(&top[0]);
    // One domain and two named servers. The domain comes first, then the names in the order they
    // were added; the third name is missing because its server is already in the domain.
    ASSERT_EQ(under.size(), 3u);
    EXPECT_EQ(under[0].dwDisplayType, RESOURCEDISPLAYTYPE_DOMAIN);
    EXPECT_EQ(under[0].RemoteName, "local");
    EXPECT_EQ(under[1].RemoteName, "\\\\print1.example.org");
    EXPECT_EQ(under[2].RemoteName, "\\\\10.1.2.3:8631");
    EXPECT_EQ(under[2].dwDisplayType, RESOURCEDISPLAYTYPE_SERVER);

    auto servers = Children(&under[0]);
    ASSERT_EQ(servers.size(), 2u);
    // Index 1, because the device on port 8631 sorts ahead of the CUPS server on 39717.
    EXPECT_EQ(servers[1].RemoteName, "\\\\127.0.0.1:39717");
    EXPECT_EQ(servers[1].Comment, "vm.local (Generic PostScript Printer)");

    // A copy of a real domain entry with another name, so the lookup fails on the name and not on
    // the kind of entry.
    NetResourceData unknown = under[0];
    unknown.RemoteName = "nowhere";
    DWORD e = 0;
    EXPECT_TRUE(Children(&unknown, &e).empty());
    EXPECT_EQ(e, ERROR_BAD_NETPATH);
}

TEST_F(IppBrowse, ANewPrinterCanGoToEveryServerTheNetworkLists)
{
    ASSERT_EQ(AddNamedServer("print1.example.org"), 0u);
    ASSERT_EQ(AddNamedServer("127.0.0.1:39717"), 0u); // also found by DNS-SD
    ASSERT_EQ(AddNamedServer("127.0.0.1:9"), 0u);     // this computer's own
    // The result is not used: asking for the server is enough to make the backend know it and
    // offer it below.
    m_backend.ServerFor("10.1.2.3", 8631);            // talked to
    CSpoolerAdmin* admin = m_backend.Admin();
    ASSERT_NE(admin, nullptr);
    // Nothing browsed yet: offering servers never waits for a browse.
    EXPECT_EQ(admin->AdministeredServers(),
              (std::vector<std::string>{"\\\\print1.example.org", "\\\\127.0.0.1:39717",
                                        "\\\\10.1.2.3:8631"}));

    auto top = Children(nullptr);
    ASSERT_EQ(top.size(), 1u);
    auto under = Children(&top[0]);
    ASSERT_FALSE(under.empty());
    ASSERT_EQ(under[0].dwDisplayType, RESOURCEDISPLAYTYPE_DOMAIN);
    // What the browse found is offered too, each server once.
    const std::vector<std::string> offered = admin->AdministeredServers();
    std::size_t found = 0;
    for (const auto& server : Children(&under[0])) {
        ++found;
        EXPECT_EQ(std::count(offered.begin(), offered.end(), server.RemoteName.value_or("")), 1)
            << server.RemoteName.value_or("");
    }
    // At least two, so that the browse adds a server beyond the one that was also named by hand.
    EXPECT_GT(found, 1u);
    // Three servers were known before the browse, and one of those found is among them. With the
    // two recorded servers this is 3 + 2 - 1 = 4.
    EXPECT_EQ(offered.size(), 3u + found - 1);
}

TEST_F(IppBrowse, NoDaemonMeansNothingFound)
{
    // Takes away the recorded source set by the fixture, and the answer remembered from it, so
    // that the browse below really has to ask for a daemon.
    SetDnssdSource(nullptr);
    ForgetDnssdAnswer();
    // A bus that is not there: no daemon answers, which is not an error.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/presslet-bus", 1);
    std::vector<DnssdService> found;
    std::string why;
    EXPECT_EQ(BrowseDnssd(2000, found, &why), 0u);
    EXPECT_TRUE(found.empty());
    // Success with an empty list would look the same as a quiet network; the reason text is what
    // tells the two apart.
    EXPECT_FALSE(why.empty());
    auto top = Children(nullptr);
    EXPECT_TRUE(Children(&top[0]).empty());
    // ... but the network says that it could not look, and why.
    std::string said;
    EXPECT_FALSE(m_backend.DiscoversServers(&said));
    EXPECT_EQ(said, why);
    // The environment belongs to the whole process, so the false bus address must not stay behind
    // for later tests.
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");

    // A source that answers makes it a network that discovers again.
    SetDnssdSource([](std::vector<DnssdService>& out) {
        out = Recorded();
        return DWORD(0);
    });
    EXPECT_FALSE(Children(&top[0]).empty());
    // Cleared first, because it still holds the earlier reason and the check below expects no
    // text.
    said.clear();
    EXPECT_TRUE(m_backend.DiscoversServers(&said));
    EXPECT_EQ(said, "");
}

TEST(NamedServers, NamesAreCheckedKeptInOrderAndRemoved)
{
    CTempRegistry reg;
    // Valid input loses leading backslashes and surrounding blanks. Refused are ports outside 1 to
    // 65535, an empty port, an unclosed bracket, and names with inner blanks, slashes or
    // semicolons.
    struct Case {
        const char* in;
        const char* kept; // "" when refused
    } cases[] = {
        {"printhost", "printhost"},
        {"\\\\printhost:8631", "printhost:8631"},
        {" 10.0.0.5 ", "10.0.0.5"},
        {"[::1]:631", "[::1]:631"},
        {"host:0", ""},
        {"host:70000", ""},
        {"host:", ""},
        {"ho st", ""},
        {"host/printers/x", ""},
        {"a;b", ""},
        {"", ""},
        {"[::1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeServerName(c.in), c.kept) << c.in;
    EXPECT_EQ(AddNamedServer("b.example"), 0u);
    EXPECT_EQ(AddNamedServer("a.example:8631"), 0u);
    // Duplicates are found without regard to case, and the spelling added first is the one that
    // stays in the list.
    EXPECT_EQ(AddNamedServer("B.EXAMPLE"), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(AddNamedServer("no good"), ERROR_INVALID_NAME);
    // The order is that of adding; sorted by name, "a.example:8631" would come first.
    EXPECT_EQ(NamedServers(), (std::vector<std::string>{"b.example", "a.example:8631"}));
    EXPECT_EQ(RemoveNamedServer("\\\\b.example"), 0u);
    // Written without the backslashes, this is the same name as the one just removed, so a second
    // removal finds nothing.
    EXPECT_EQ(RemoveNamedServer("b.example"), ERROR_NOT_FOUND);
    EXPECT_EQ(NamedServers(), std::vector<std::string>{"a.example:8631"});
}

} // namespace
