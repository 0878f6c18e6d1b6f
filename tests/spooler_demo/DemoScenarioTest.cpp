// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "DemoTestEnv.h"

namespace presslet::spooler::demo::test {
namespace {

// Walks the whole built-in scenario once to gather counts, then checks them as limits where the
// scenario may vary and as exact numbers where the demo depends on them.
TEST(DemoScenario, BuiltinHasTheRequiredShape)
{
    CScenario s = CScenario::Builtin();
    int nLocal = 0, nCredentials = 0, nUnreachable = 0, nRemote = 0, nBusyPrinters = 0;
    // Collects the status bits of all jobs with OR, so it does not matter which job shows which
    // state.
    DWORD jobBits = 0;
    std::set<std::string> users;
    for (const auto& srv : s.m_servers) {
        if (srv.bLocal) {
            ++nLocal;
            EXPECT_GE(srv.printers.size(), 3u);
            EXPECT_LE(srv.printers.size(), 4u);
        } else {
            ++nRemote;
            EXPECT_GE(srv.printers.size(), 5u) << srv.sName;
            EXPECT_LE(srv.printers.size(), 20u) << srv.sName;
            // Counts servers that ask for credentials, not the credentials themselves.
            nCredentials += srv.credentials.empty() ? 0 : 1;
            nUnreachable += srv.bReachable ? 0 : 1;
        }
        for (const auto& p : srv.printers) {
            nBusyPrinters += p.data.Status != 0 ? 1 : 0;
            for (const auto& j : p.jobs) {
                jobBits |= j.data.Status;
                // A job without a user name goes in as an empty text, so all such jobs together
                // count as one user.
                users.insert(j.data.UserName.value_or(""));
            }
        }
    }
    EXPECT_EQ(nLocal, 1);
    EXPECT_EQ(nRemote, 3);
    EXPECT_EQ(nCredentials, 1);
    EXPECT_EQ(nUnreachable, 1);
    EXPECT_GE(nBusyPrinters, 1);
    EXPECT_GE(users.size(), 3u);
    const DWORD every = JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING | JOB_STATUS_PAUSED |
                        JOB_STATUS_ERROR | JOB_STATUS_PAPEROUT | JOB_STATUS_OFFLINE |
                        JOB_STATUS_PRINTED | JOB_STATUS_USER_INTERVENTION | JOB_STATUS_RESTART;
    // Masking with the wanted bits lets the jobs carry other status bits as well without failing
    // the test.
    EXPECT_EQ(jobBits & every, every);
}

// One faulty scenario and a piece of the message it must produce. Matching a piece leaves the rest
// of the wording free to change.
struct BadCase {
    const char* json;
    const char* expected; // part of the error text
};

class DemoScenarioErrors : public ::testing::TestWithParam<BadCase>
{
};

// Runs once for each BadCase. Besides the message, it checks that a failed parse leaves the
// caller's scenario as it was.
TEST_P(DemoScenarioErrors, AreReportedClearly)
{
    CScenario s;
    // A marker value: if FromJson wrote to its output before finding the error, this text would be
    // lost.
    s.m_sNetwork = "untouched";
    std::string error;
    EXPECT_FALSE(CScenario::FromJson(GetParam().json, "net.json", s, error));
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
    EXPECT_EQ(s.m_sNetwork, "untouched");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DemoScenarioErrors,
    ::testing::Values(
        BadCase{"{\n  \"servers\": [\n    { \"name\": \"A\" \"printers\": [] }\n  ]\n}",
                "net.json: line 3, column"},
        BadCase{"[1, 2]", "a scenario is one JSON object"},
        BadCase{"{\"servers\": [{\"name\": \"A\", \"printerz\": []}]}", "unknown key \"printerz\""},
        BadCase{"{\"servers\": [{\"name\": \"A\", \"printers\": [{\"name\": \"P\", \"status\": "
                "[\"smoking\"]}]}]}",
                "unknown status name \"smoking\""},
        BadCase{"{\"servers\": [{\"name\": \"A\", \"printers\": [{\"name\": \"P\"}, "
                "{\"name\": \"P\"}]}]}",
                "named twice"},
        BadCase{"{\"servers\": [{\"name\": \"A\\\\B\"}]}", "no backslash"},
        BadCase{"{\"servers\": [{\"name\": \"A\", \"printers\": [{\"name\": \"P\", \"jobs\": "
                "[{\"priority\": 100}]}]}]}",
                "\"priority\" must be a whole number from 0 to 99"},
        BadCase{"{\"servers\": [{\"name\": \"A\", \"printers\": [{\"name\": \"P\", \"jobs\": "
                "[{\"id\": 5}, {\"id\": 5}]}]}]}",
                "job id 5 is used twice"},
        BadCase{"{\"servers\": [{\"local\": true}, {\"local\": true}]}", "only one server"},
        BadCase{"{\"servers\": [{\"name\": \"A\", \"printers\": {}}]}",
                "net.json: server 1 \"A\": \"printers\" must be a list"},
        BadCase{"{\"servers\": [{\"name\": \"A\", \"printers\": [{\"name\": \"P\"}, 3]}]}",
                "net.json: server 1 \"A\" printer 2: a printer must be an object"},
        BadCase{"{\"servers\": [{\"name\": \"A\", \"printers\": [{\"name\": \"P\", \"jobs\": "
                "5}]}]}",
                "net.json: server 1 \"A\" printer 1 \"P\": \"jobs\" must be a list"},
        BadCase{"{\"servers\": [{\"name\": \"A\", \"printers\": [{\"name\": \"P\", \"jobs\": "
                "[{}, \"x\"]}]}]}",
                "net.json: server 1 \"A\" printer 1 \"P\" job 2: a job must be an object"}));

// The built-in VAULT password is a user setting; without one it is the
// documented demo password. Quotes in it must not break the scenario.
TEST(DemoScenario, BuiltinPasswordComesFromTheSetting)
{
    const char* key = "Software\\Vellomar Software\\Presslet\\Demo Network";
    // Builds the scenario anew on each call, so a setting changed between calls is picked up. It
    // gathers the passwords of all servers, so comparing with a one-element list also proves that
    // there is no second one.
    auto vaultPasswords = [] {
        std::vector<std::string> passwords;
        for (const auto& srv : CScenario::Builtin().m_servers)
            for (const auto& c : srv.credentials)
                passwords.push_back(c.second);
        return passwords;
    };
    // A null value deletes the setting, so the default is tested whatever was stored before.
    SetUserString(key, "VAULT Password", nullptr);
    EXPECT_EQ(vaultPasswords(), std::vector<std::string>{"vault-demo"});
    // The password comes back with its quotes intact, neither cut off at the first one nor left
    // with escape characters.
    SetUserString(key, "VAULT Password", "s3cret \"quoted\"");
    EXPECT_EQ(vaultPasswords(), std::vector<std::string>{"s3cret \"quoted\""});
    // These are plain tests without DemoFixture, so nothing clears the registry after them; the
    // setting has to be removed by hand.
    SetUserString(key, "VAULT Password", nullptr);
}

// The message must contain the path, so that a user can tell which file was meant.
TEST(DemoScenario, FileThatCannotBeReadNamesThePath)
{
    CScenario s;
    std::string error;
    EXPECT_FALSE(CScenario::FromFile("/nonexistent/net.json", s, error));
    EXPECT_NE(error.find("/nonexistent/net.json"), std::string::npos) << error;
}

// Writes a small scenario to disk and checks the values read back, including both ways of giving a
// status: as a number and as a list of names.
TEST(DemoScenario, FileIsReadWithItsValues)
{
    const std::string path = ::testing::TempDir() + "presslet-demo-scenario-test.json";
    {
        // The inner block closes the stream, and so flushes it, before FromFile opens the same
        // path.
        std::ofstream f(path);
        f << R"({ "network": "Lab", "servers": [
              { "name": "LAB1", "domain": "LAB", "latencyMs": 5, "reachable": false,
                "credentials": [ { "user": "u", "password": "p" } ],
                "printers": [ { "name": "P1", "share": "p1", "status": 129,
                  "jobs": [ { "id": 7, "document": "d", "user": "x", "status": ["paused", "error"],
                              "submitted": "2026-01-02T03:04:05Z", "pages": 3 } ] } ] } ] })";
    }
    CScenario s;
    std::string error;
    ASSERT_TRUE(CScenario::FromFile(path, s, error)) << error;
    // Removed as soon as it has been read, so a failed check further down does not leave the file
    // behind.
    std::remove(path.c_str());
    EXPECT_EQ(s.m_sNetwork, "Lab");
    // The size checks before indexing are ASSERTs, because reading past the end of an empty vector
    // would be undefined behaviour.
    ASSERT_EQ(s.m_servers.size(), 1u);
    const auto& srv = s.m_servers[0];
    EXPECT_EQ(srv.sName, "LAB1");
    EXPECT_EQ(srv.sDomain, "LAB");
    EXPECT_EQ(srv.dwLatencyMs, 5u);
    EXPECT_FALSE(srv.bReachable);
    ASSERT_EQ(srv.credentials.size(), 1u);
    EXPECT_EQ(srv.credentials[0].first, "u");
    ASSERT_EQ(srv.printers.size(), 1u);
    // A status given as a number is taken over unchanged.
    EXPECT_EQ(srv.printers[0].data.Status, 129u);
    ASSERT_EQ(srv.printers[0].jobs.size(), 1u);
    const JobData& j = srv.printers[0].jobs[0].data;
    EXPECT_EQ(j.JobId, 7u);
    // Names are turned into bits and combined: paused is 1 and error is 2, so the job's status is
    // 3.
    EXPECT_EQ(j.Status, JOB_STATUS_PAUSED | JOB_STATUS_ERROR);
    EXPECT_EQ(j.TotalPages, 3u);
    // The parts of the submitted time must match the text digit for digit, with no shift to a
    // local time zone.
    EXPECT_EQ(j.Submitted.wYear, 2026);
    EXPECT_EQ(j.Submitted.wMonth, 1);
    EXPECT_EQ(j.Submitted.wDay, 2);
    EXPECT_EQ(j.Submitted.wHour, 3);
    EXPECT_EQ(j.Submitted.wMinute, 4);
    EXPECT_EQ(j.Submitted.wSecond, 5);
}

// Missing texts take the values a new queue has; given ones, null or not, are kept.
TEST(DemoScenario, MissingTextsTakeTheirDefaults)
{
    CScenario s;
    std::string error;
    // P1 leaves its texts out, while P2 gives most of them and sets two to null, one on the
    // printer and one on its job.
    ASSERT_TRUE(CScenario::FromJson(
        R"({ "servers": [ { "name": "A", "printers": [
              { "name": "P1", "jobs": [ { "id": 1 } ] },
              { "name": "P2", "port": "LPT2:", "driver": "D", "printProcessor": "PP",
                "datatype": null, "jobs": [ { "id": 2, "datatype": "EMF",
                "printProcessor": null } ] } ] } ] })",
        "net.json", s, error))
        << error;
    ASSERT_EQ(s.m_servers.size(), 1u);
    const auto& printers = s.m_servers[0].printers;
    ASSERT_EQ(printers.size(), 2u);
    const PrinterData& d1 = printers[0].data;
    // P1 gives nothing but a name and a job, so these four are pure defaults.
    EXPECT_EQ(d1.PortName, OptString("LPT1:"));
    EXPECT_EQ(d1.DriverName, OptString("Generic / Text Only"));
    EXPECT_EQ(d1.PrintProcessor, OptString("WinPrint"));
    EXPECT_EQ(d1.Datatype, OptString("RAW"));
    ASSERT_EQ(printers[0].jobs.size(), 1u);
    EXPECT_EQ(printers[0].jobs[0].data.Datatype, OptString("RAW"));
    EXPECT_EQ(printers[0].jobs[0].data.PrintProcessor, OptString("WinPrint"));
    const PrinterData& d2 = printers[1].data;
    EXPECT_EQ(d2.PortName, OptString("LPT2:"));
    EXPECT_EQ(d2.DriverName, OptString("D"));
    EXPECT_EQ(d2.PrintProcessor, OptString("PP"));
    // P2 gives its datatype as null, and the result is the same RAW as when the key is left out.
    EXPECT_EQ(d2.Datatype, OptString("RAW"));
    ASSERT_EQ(printers[1].jobs.size(), 1u);
    EXPECT_EQ(printers[1].jobs[0].data.Datatype, OptString("EMF"));
    // The null on the job gives the general default and not the "PP" of its printer, so a job does
    // not inherit this value from the queue.
    EXPECT_EQ(printers[1].jobs[0].data.PrintProcessor, OptString("WinPrint"));
}

} // namespace
} // namespace presslet::spooler::demo::test
