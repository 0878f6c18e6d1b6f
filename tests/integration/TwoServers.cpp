// SPDX-License-Identifier: Apache-2.0
#include "tests/integration/TwoServers.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/printui/PrintUiCommon.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/win32/Credentials.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SpoolerBackend.h"
#include "tests/support/WidgetApp.h"

namespace presslet::test {

using presslet::spooler::ipp::CIppBackend;
using presslet::spooler::ipp::CIppOptions;

void CAnswers::AnswerAlways(const CTestCupsd& cupsd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bAlways = true;
    m_sUser = cupsd.AuthUser();
    m_sPassword = cupsd.AuthPassword();
}

bool CAnswers::Ask(CPasswordRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    asked.push_back(request.sResource);
    refused.push_back(request.bRefused);
    if (answers.empty()) {
        if (!m_bAlways)
            return false;
        request.sUserName = m_sUser;
        request.sPassword = m_sPassword;
        return true;
    }
    const auto answer = answers.front();
    answers.erase(answers.begin());
    if (answer.first.empty())
        return false;
    request.sUserName = answer.first;
    request.sPassword = answer.second;
    return true;
}

std::vector<std::string> CAnswers::Asked()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return asked;
}

size_t CAnswers::Count()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return asked.size();
}

CTestCupsd* g_own = nullptr;
CTestCupsd* g_remote = nullptr;
std::string CTwoServers::s_unavailable;
std::string CTwoServers::s_why;

void CTwoServers::SetUp()
{
    s_unavailable = CTestCupsd::Unavailable();
    if (!s_unavailable.empty())
        return;
    m_own = std::make_unique<CTestCupsd>();
    m_remote = std::make_unique<CTestCupsd>();
    Configure(*m_own, *m_remote);
    if (!m_own->Start()) {
        s_why = "own: " + m_own->Error();
        return;
    }
    if (!m_remote->Start(true)) {
        s_why = "remote: " + m_remote->Error();
        return;
    }
    s_why = AddQueues(*m_own, *m_remote);
    if (!s_why.empty())
        return;
    g_own = m_own.get();
    g_remote = m_remote.get();
}

void CTwoServers::TearDown()
{
    g_own = g_remote = nullptr;
    m_remote.reset();
    m_own.reset();
}

void CTwoServers::KeepUserFilesWith(const CTestCupsd& cupsd)
{
    const std::string home = cupsd.Folder() + "/home";
    mkdir(home.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("CUPS_SERVERROOT", cupsd.Folder().c_str(), 1);
}

void CConsoleTest::StartConsole(const CTestCupsd& own)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    viewtest::WidgetApp(m_sProgram.c_str());
    std::string tmpl = "/tmp/presslet-" + m_sProgram + "-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m_sReg = tmpl;
    setenv("PRESSLET_CONFIG_DIR", m_sReg.c_str(), 1);
    presslet::win32::ResetRegistry();
    NewRun(own);
    if (HasFatalFailure())
        return;
    presslet::printui::g_fnShowRefusal = [this](QWidget*, const std::string& text) {
        m_refusals.push_back(text);
    };
}

void CConsoleTest::NewRun(const CTestCupsd& own)
{
    using namespace presslet::spooler;
    SetCredentialHandler(nullptr);
    m_store.reset();
    ResetActiveBackend();
    CIppOptions o;
    o.dwPollMs = 100;
    o.dwRequestMs = 20000; // above cupsd's delay after a failed password
    o.dwConnectMs = 2000;
    o.dwRetryMs = 300;
    ASSERT_TRUE(SetActiveBackend(std::make_unique<CIppBackend>(own.Server(), o)));
    m_store = std::make_unique<CNetConnect>();
    m_store->SetPasswordPrompt(&m_prompt);
    m_store->LoadStore(nullptr);
    // As the application object does.
    SetCredentialHandler(
        [this](const std::string& resource, const std::function<DWORD()>& request) {
            return m_store->ConnectAndRun(resource.c_str(), request);
        });
}

void CConsoleTest::TearDown()
{
    using namespace presslet::spooler;
    presslet::printui::g_fnShowRefusal = nullptr;
    SetCredentialHandler(nullptr);
    m_store.reset();
    ResetActiveBackend();
    presslet::win32::ResetRegistry();
    std::error_code ec;
    if (!m_sReg.empty())
        std::filesystem::remove_all(m_sReg, ec);
}

void CTwoServerTest::SetUp()
{
    if (!CTwoServers::Unavailable().empty())
        GTEST_SKIP() << "no private cupsd here: " << CTwoServers::Unavailable();
    ASSERT_TRUE(g_own && g_remote && CTwoServers::Why().empty())
        << "the private cupsd failed: " << CTwoServers::Why();
    if (m_ePrompt == Prompt::RemoteAccount)
        m_prompt.AnswerAlways(*g_remote);
    StartConsole(*g_own);
}

} // namespace presslet::test
