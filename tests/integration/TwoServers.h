// SPDX-License-Identifier: Apache-2.0
// The console administering private cupsd as the window does: a backend on
// its own server, the connection store asking credentials through a
// scripted prompt, and refusals recorded instead of shown. CTwoServers
// starts the console's own cupsd and a remote one asking an account for
// administration; each test program adds its own policies and queues.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/NetConnect.h"
#include "net/PasswordPrompt.h"
#include "tests/integration/TestCupsd.h"

namespace presslet::test {

// Answers the credential questions and records who asked. Scripted answers
// come first (an empty user cancels); with none left it answers with the
// account given to AnswerAlways, or cancels.
class CAnswers : public IPasswordPrompt
{
public:
    void AnswerAlways(const CTestCupsd& cupsd);
    bool Ask(CPasswordRequest& request) override;
    std::vector<std::string> Asked();
    size_t Count();

    std::mutex m_mutex;
    std::vector<std::pair<std::string, std::string>> answers;
    std::vector<std::string> asked;
    std::vector<bool> refused;

private:
    bool m_bAlways = false;
    std::string m_sUser, m_sPassword;
};

// The servers of CTwoServers, or null while they are not up.
extern CTestCupsd* g_own;
extern CTestCupsd* g_remote;

// Both servers for the whole program. Register a subclass with
// ::testing::AddGlobalTestEnvironment.
class CTwoServers : public ::testing::Environment
{
public:
    void SetUp() final;
    void TearDown() final;

    // Why no cupsd can run here (the tests skip), and why one failed.
    static const std::string& Unavailable() { return s_unavailable; }
    static const std::string& Why() { return s_why; }

    // CUPS tools and the console keep their per-user files in a folder of
    // the own server, not in the user's home.
    static void KeepUserFilesWith(const CTestCupsd& cupsd);

protected:
    // Before either server starts: policies, preset queues.
    virtual void Configure(CTestCupsd& own, CTestCupsd& remote) = 0;
    // Once both run: queues made with lpadmin. Returns why it failed, or
    // an empty text.
    virtual std::string AddQueues(CTestCupsd& own, CTestCupsd& remote) = 0;

private:
    std::unique_ptr<CTestCupsd> m_own, m_remote;
    static std::string s_unavailable, s_why;
};

// A widget application on the offscreen platform, a private registry, and
// the console against one cupsd.
class CConsoleTest : public ::testing::Test
{
protected:
    explicit CConsoleTest(std::string program) : m_sProgram(std::move(program)) {}
    void StartConsole(const CTestCupsd& own);
    // As at a new start of the program: a backend that knows no
    // credentials, and the connection store loaded from the registry.
    void NewRun(const CTestCupsd& own);
    void TearDown() override;
    std::string Refusal() const { return m_refusals.empty() ? "" : m_refusals.front(); }

    CAnswers m_prompt;
    std::vector<std::string> m_refusals;
    std::unique_ptr<CNetConnect> m_store;
    std::string m_sReg;

private:
    std::string m_sProgram;
};

// The console on the own server of CTwoServers.
class CTwoServerTest : public CConsoleTest
{
protected:
    enum class Prompt { Scripted, RemoteAccount };
    CTwoServerTest(std::string program, Prompt prompt)
        : CConsoleTest(std::move(program)), m_ePrompt(prompt)
    {
    }
    void SetUp() override;

private:
    Prompt m_ePrompt;
};

} // namespace presslet::test
