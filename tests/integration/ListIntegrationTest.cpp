// presslet --list against a private cupsd, as an administrator runs it.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tests/integration/TestCupsd.h"
#include "tests/support/ProgramRun.h"

using presslet::test::CTestCupsd;

namespace {

using presslet::test::RunResult;

// Runs the presslet program as a child process and checks the exit code, text and JSON it gives
// for --list. Presslet() starts it with a fresh configuration directory for each run, and Count()
// checks how often a name is printed. The test has two queues ready before the first run, then
// stops the server before the last run to reach the failure path.
RunResult Presslet(const QStringList& args)
{
    // QCoreApplication keeps a reference to argc and to argv, so these live as long as the object
    // does. Later calls reuse the same one.
    static int argc = 1;
    static char arg0[] = "list_integration_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    char tmpl[] = "/tmp/presslet-list-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PRESSLET_CONFIG_DIR", QString(dir ? dir : "/tmp") + "/config");
    return presslet::test::RunProgram(PRESSLET_BIN, args, env);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // The search resumes one character on, so overlapping matches count too: "aa" is found twice
    // in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(ListIntegration, EachQueueOnceUnderItsServerAndAnUnansweredServerHasItsCode)
{
    if (const std::string why = CTestCupsd::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CTestCupsd cupsd;
    ASSERT_TRUE(cupsd.Start()) << cupsd.Error();
    ASSERT_TRUE(cupsd.AddFileQueue("front-desk", "-m raw")) << cupsd.Error();
    ASSERT_TRUE(cupsd.AddFileQueue("legal", "-m raw")) << cupsd.Error();
    // With a job waiting on it, the queue must still be listed just once.
    ASSERT_NE(cupsd.Submit("legal"), 0);
    const QString spooler = QString::fromStdString("ipp:" + cupsd.Server());

    const RunResult r = Presslet({"--list", "--spooler", spooler});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Count(r.out, "front-desk"), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "legal"), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "Server \\\\" + cupsd.Server()), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "This computer"), 0u) << r.out;

    const RunResult j = Presslet({"--list", "--json", "--spooler", spooler});
    EXPECT_EQ(j.code, 0) << j.err;
    const QJsonArray servers =
        QJsonDocument::fromJson(QByteArray::fromStdString(j.out)).object()["servers"].toArray();
    ASSERT_EQ(servers.size(), 1) << j.out;
    EXPECT_EQ(servers[0].toObject()["printers"].toArray().size(), 2);

    // Nothing listens on the port any more.
    const std::string gone = cupsd.Server();
    cupsd.Stop();
    const RunResult down = Presslet({"--list", "--spooler", QString::fromStdString("ipp:" + gone)});
    EXPECT_EQ(down.code, 3);
    EXPECT_EQ(Count(down.err, "presslet: \\\\" + gone + ": "), 1u) << down.err;
    // The dead server appears on both streams: its error line on stderr and its name once in the
    // listing.
    EXPECT_EQ(Count(down.out, "\\\\" + gone), 1u) << down.out;
}

} // namespace
