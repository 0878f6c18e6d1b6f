// SPDX-License-Identifier: Apache-2.0
#include "DemoTestEnv.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/win32/Kernel.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::demo::test {
namespace {

// Holds the path in a function-local static, which is built on first use and so does not depend on
// the order of static initialisation. It is empty until RegistryEnv::SetUp assigns it.
std::filesystem::path& Folder()
{
    static std::filesystem::path folder;
    return folder;
}

// Gives the whole test run a registry folder of its own, made before the first test and deleted
// after the last.
class RegistryEnv : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // made.
        char tmpl[] = "/tmp/presslet-demo-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Folder() = tmpl;
        // Set before the registry is reset. setenv copies the text, so the local array may go away
        // afterwards.
        setenv("PRESSLET_CONFIG_DIR", tmpl, 1);
        win32::ResetRegistry();
    }
    void TearDown() override
    {
        // The backend goes first, while the registry and its folder still exist.
        ResetActiveBackend();
        win32::ResetRegistry();
        // With an error code, remove_all reports a failure instead of throwing during the shutdown
        // of the tests.
        std::error_code ec;
        std::filesystem::remove_all(Folder(), ec);
    }
};

// Registers the environment during static initialisation, before the tests run. GoogleTest takes
// ownership and deletes it, so nothing here may.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new RegistryEnv);

} // namespace

// Resets the registry on both sides of emptying the folder. The folder itself stays, since
// PRESSLET_CONFIG_DIR goes on naming it.
void ClearRegistry()
{
    win32::ResetRegistry();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Folder(), ec))
        std::filesystem::remove_all(e.path(), ec);
    win32::ResetRegistry();
}

// Writes a text value under HKEY_CURRENT_USER, or deletes it when value is null. The key is
// created if needed in both cases.
void SetUserString(const char* key, const char* name, const char* value)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &h, nullptr),
              0);
    // The stored size includes the closing null, so "D" is written as 2 bytes.
    if (value)
        ASSERT_EQ(RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                 static_cast<DWORD>(std::strlen(value) + 1)),
                  0);
    else
        RegDeleteValueA(h, name);
    RegCloseKey(h);
}

// Returns a marker text on failure, so a failed comparison shows whether the key or the value was
// missing.
std::string GetUserString(const char* key, const char* name)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != 0)
        return "<no key>";
    char buf[512] = {};
    // One byte less than the zeroed buffer, so the text stays terminated even if the stored data
    // has no null.
    DWORD cb = sizeof buf - 1, type = 0;
    LONG r = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &cb);
    RegCloseKey(h);
    return r == 0 ? std::string(buf) : std::string("<no value>");
}

void DemoFixture::SetUp()
{
    ResetActiveBackend();
    ClearRegistry();
    UseScenario(CScenario::Builtin());
}

// The active backend shares ownership of the network, so it is dropped before the fixture's own
// reference.
void DemoFixture::TearDown()
{
    ResetActiveBackend();
    m_net.reset();
}

// Tests may call this again after SetUp to swap the whole network. Load returns an error text,
// which is empty on success, and the network becomes active only after loading.
void DemoFixture::UseScenario(const CScenario& scenario)
{
    ResetActiveBackend();
    m_net = std::make_shared<CDemoNetwork>();
    ASSERT_EQ(m_net->Load(scenario), "");
    m_sComputer = m_net->ComputerName();
    ASSERT_TRUE(SetActiveBackend(std::make_unique<CDemoBackend>(m_net)));
}

// The usual two calls: the first has no buffer, so it must fail and report the size needed. An
// empty result means failure.
std::vector<BYTE> ReadPrinter(HANDLE h)
{
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    std::vector<BYTE> buf(needed);
    if (needed == 0 || !GetPrinterA(h, 2, buf.data(), needed, &needed))
        buf.clear();
    return buf;
}

// Unlike ReadPrinter, it does not check the first call, so a failed lookup simply gives an empty
// buffer.
std::vector<BYTE> ReadJob(HANDLE h, DWORD jobId)
{
    DWORD needed = 0;
    GetJobA(h, jobId, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    if (needed == 0 || !GetJobA(h, jobId, 2, buf.data(), needed, &needed))
        buf.clear();
    return buf;
}

// Asks for up to 65535 jobs from the start of the queue. An empty queue needs no bytes, so the
// second call is skipped and count stays 0.
std::vector<BYTE> ReadJobs(HANDLE h, DWORD& count)
{
    DWORD needed = 0;
    count = 0;
    EnumJobsA(h, 0, 0xFFFF, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed);
    if (needed && !EnumJobsA(h, 0, 0xFFFF, 2, buf.data(), needed, &needed, &count))
        count = 0;
    return buf;
}

std::vector<BYTE> ReadPrinters(DWORD flags, const char* name, DWORD& count)
{
    DWORD needed = 0;
    count = 0;
    // A writable copy for the API; a null name is still passed on as null and not as an empty
    // text.
    std::string n = name ? name : "";
    EnumPrintersA(flags, name ? n.data() : nullptr, 2, nullptr, 0, &needed, &count);
    // Saved at once, because the allocation below could change it. It is put back when no bytes
    // were needed, so the caller can tell an empty list from an error.
    const DWORD error = GetLastError();
    std::vector<BYTE> buf(needed);
    if (needed &&
        !EnumPrintersA(flags, name ? n.data() : nullptr, 2, buf.data(), needed, &needed, &count))
        count = 0;
    if (!needed)
        SetLastError(error);
    return buf;
}

} // namespace presslet::spooler::demo::test
