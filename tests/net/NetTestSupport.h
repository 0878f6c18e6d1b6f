// SPDX-License-Identifier: Apache-2.0
// Shared pieces of the connection-store tests: a private registry, the demo
// network with servers that ask for credentials, and a prompt that answers
// from a script.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/PasswordPrompt.h"
#include "platform/spooler/BackendSelect.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "tests/settings/TempRegistry.h"

// Servers of the test network, with the one user and password each accepts.
inline constexpr const char* kNorthUser = "nadia";
inline constexpr const char* kNorthPassword = "north-Pw1!";
inline constexpr const char* kSouthUser = "sven";
inline constexpr const char* kSouthPassword = "south-Pw2?";

std::shared_ptr<presslet::spooler::demo::CDemoNetwork> TestNetwork();

class CScriptedPrompt : public IPasswordPrompt
{
public:
    struct Answer {
        bool bOk = true;
        std::string sUser;
        std::string sPassword;
        BOOL bSave = TRUE;
    };

    void Push(Answer a)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_answers.push_back(std::move(a));
    }
    void PushOk(const std::string& user, const std::string& password, BOOL bSave = TRUE)
    {
        Push(Answer{true, user, password, bSave});
    }
    void PushCancel() { Push(Answer{false, {}, {}, TRUE}); }

    bool Ask(CPasswordRequest& request) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_asked.push_back(request.sResource);
        m_savedDefault.push_back(request.bSavePassword);
        m_refused.push_back(request.bRefused);
        if (m_answers.empty())
            return false;
        Answer a = m_answers.front();
        m_answers.pop_front();
        if (!a.bOk)
            return false;
        request.sUserName = a.sUser;
        request.sPassword = a.sPassword;
        request.bSavePassword = a.bSave;
        return true;
    }

    std::vector<std::string> Asked() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_asked;
    }
    std::size_t AskCount() const { return Asked().size(); }
    std::vector<bool> Refused() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_refused;
    }
    std::vector<BOOL> SaveDefaults() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_savedDefault;
    }

private:
    mutable std::mutex m_lock;
    std::deque<Answer> m_answers;
    std::vector<std::string> m_asked;
    std::vector<BOOL> m_savedDefault;
    std::vector<bool> m_refused;
};

// A fresh registry and every test server disconnected again.
class NetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto net = TestNetwork();
        ASSERT_TRUE(net) << "demo backend not chosen";
        for (const char* s : {"NORTH", "SOUTH", "OPEN"})
            net->Disconnect(s);
    }

    // Whether this process may open the printer now (no credentials asked).
    static bool CanOpen(const char* printer);

    CTempRegistry m_reg;
};
