// SPDX-License-Identifier: Apache-2.0
// presslet --list against a private cupsd, as an administrator runs it.
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/integration/TestCupsd.h"
#include "tests/support/ProgramRun.h"

using presslet::test::CTestCupsd;

namespace {

using presslet::test::RunResult;

// Runs the presslet program as a child process against a private cupsd and checks the exit code,
// the text and the JSON that --list gives. The tests set up queues and jobs with the CUPS tools,
// run the listing, then compare its output with what they set up. One test also reads the server's
// access log from a remembered offset, so that only the requests of the listing itself are
// counted. Every run gets a configuration folder of its own, so no run depends on settings left by
// another.
RunResult Presslet(const QStringList& args, const QProcessEnvironment& extra = {})
{
    // QCoreApplication keeps references to argc and argv for as long as it lives. They are static
    // for that reason, and the object is made on the first call and shared by later ones.
    static int argc = 1;
    static char arg0[] = "list_integration_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    // mkdtemp writes the unique name over the X's in place, so this must be a writable array. dir
    // points into it, or is null when no folder could be made.
    char tmpl[] = "/tmp/presslet-list-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PRESSLET_CONFIG_DIR", QString(dir ? dir : "/tmp") + "/config");
    // Inserted last, so a variable the caller passes replaces the inherited one of the same name.
    // The time zone test counts on this for TZ.
    env.insert(extra);
    return presslet::test::RunProgram(PRESSLET_BIN, args, env);
}

// Moves on one character after each match, so overlapping matches count: "aa" is found twice in
// "aaa". An empty part would match at each position, size + 1 times in all.
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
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
    // A job on one queue only, so the counts below are taken with one queue that has work and one
    // that has none.
    ASSERT_NE(cupsd.Submit("legal"), 0);
    const QString spooler = QString::fromStdString("ipp:" + cupsd.Server());

    const RunResult r = Presslet({"--list", "--spooler", spooler});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Count(r.out, "front-desk"), 1u) << r.out;
    // The queue has a job, so a count of one also says that the job's line does not repeat the
    // queue's name.
    EXPECT_EQ(Count(r.out, "legal"), 1u) << r.out;
    // The four backslashes here are two in the output, so the heading looks like "Server
    // \\host:port". The name is matched whole, with its port.
    EXPECT_EQ(Count(r.out, "Server \\\\" + cupsd.Server()), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "This computer"), 0u) << r.out;

    const RunResult j = Presslet({"--list", "--json", "--spooler", spooler});
    EXPECT_EQ(j.code, 0) << j.err;
    // Text that is not JSON gives a null document and from that an empty array. The size check
    // below then fails and shows the output, so no separate parse check is needed.
    const QJsonArray servers =
        QJsonDocument::fromJson(QByteArray::fromStdString(j.out)).object()["servers"].toArray();
    ASSERT_EQ(servers.size(), 1) << j.out;
    EXPECT_EQ(servers[0].toObject()["printers"].toArray().size(), 2);

    // Nothing listens on the port any more.
    const std::string gone = cupsd.Server();
    cupsd.Stop();
    const RunResult down = Presslet({"--list", "--spooler", QString::fromStdString("ipp:" + gone)});
    // The server that does not answer must show in three places: the exit code, one message on the
    // error stream, and one mention in the listing itself.
    EXPECT_EQ(down.code, 3);
    EXPECT_EQ(Count(down.err, "presslet: \\\\" + gone + ": "), 1u) << down.err;
    EXPECT_EQ(Count(down.out, "\\\\" + gone), 1u) << down.out;
}

// What the server's access log says --list asked, by operation.
std::map<std::string, int> OperationsSince(const std::string& log, std::size_t from)
{
    std::ifstream in(log);
    // The offset is in bytes and should fall at the start of a line. If the log cannot be opened,
    // the loop does not run and the result is empty.
    in.seekg(static_cast<std::streamoff>(from));
    std::map<std::string, int> ops;
    std::string line;
    while (std::getline(in, line)) {
        // ... "POST /printers/q HTTP/1.1" 200 123 Get-Printer-Attributes successful-ok
        std::istringstream words(line.substr(line.rfind('"') + 1));
        // For the line above, the words after the last quote are 200, 123 and
        // Get-Printer-Attributes, and the third is counted. A line with fewer than three words
        // there is passed over.
        std::string status, bytes, op;
        if (words >> status >> bytes >> op)
            ++ops[op];
    }
    return ops;
}

// What --list asked of one cupsd of queues queues (and the two below), by
// operation, after checking that it listed each queue and job once.
std::map<std::string, int> ListAndCount(int queues)
{
    // Returned empty when the server could not be set up. Callers must look at HasFailure before
    // they use the counts, since an empty map would satisfy their upper limits.
    std::map<std::string, int> ops;
    CTestCupsd cupsd;
    // "secret" asks for a login at its location; "walled" by its policy,
    // for reading it alone, which its printer record does not tell.
    cupsd.SetExtraConfig("AccessLogLevel all\n"
                         "<Policy readlocked>\n"
                         "  <Limit Get-Printer-Attributes>\n    AuthType Basic\n"
                         "    Require valid-user\n    Order deny,allow\n  </Limit>\n"
                         "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                         "</Policy>\n");
    std::vector<std::string> names;
    // Numbering from 100 gives names of equal length, q100 to q119 for 20 queues and q100 to q179
    // for 80, so no name is the beginning of another.
    for (int i = 0; i < queues; ++i)
        names.push_back("q" + std::to_string(100 + i));
    // Added after the numbered queues, so the job loop below, which takes its index modulo queues,
    // cannot pick these two.
    names.push_back("secret");
    names.push_back("walled");
    cupsd.SetPresetQueues(names, true);
    EXPECT_TRUE(cupsd.Start(true)) << cupsd.Error();
    EXPECT_EQ(cupsd.Run("lpadmin -p walled -o printer-op-policy=readlocked"), 0);
    // The ASSERT macros return without a value and do not compile in a function that returns a
    // map. EXPECT followed by this check stops the work instead.
    if (::testing::Test::HasFailure())
        return ops;
    // The same jobs whatever the number of queues.
    std::vector<int> jobs;
    // Puts two jobs on each of 14 different queues. With 20 queues the indexes run 0, 3, ... 18,
    // then 21 % 20 = 1, and end at 39 % 20 = 19; with 80 they run 0 to 39. Either way 28 jobs are
    // made.
    for (int i = 0; i < 14; ++i)
        for (int k = 0; k < 2; ++k)
            jobs.push_back(cupsd.Submit(names[static_cast<std::size_t>(i * 3 % queues)]));
    jobs.push_back(cupsd.Submit("walled"));
    for (int id : jobs)
        EXPECT_GT(id, 0);
    const std::string log = cupsd.Folder() + "/log/access_log";
    std::size_t from = 0;
    {
        // Opened at its end, the file gives its size as the position. Requests made by the setup
        // lie before that offset and are not counted; a log that does not exist yet counts from 0.
        std::ifstream in(log, std::ios::ate);
        from = in ? static_cast<std::size_t>(in.tellg()) : 0;
    }

    const RunResult r =
        Presslet({"--list", "--spooler", QString::fromStdString("ipp:" + cupsd.Server())});
    // The queue that asks for a login is said to refuse; the one whose
    // policy alone refuses reading it is listed as the server lists it, its
    // refusal left to the first command on it.
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_EQ(Count(r.err, "secret"), 1u) << r.err;
    EXPECT_EQ(Count(r.err, "walled"), 0u) << r.err;
    // The newline, the two spaces and the space after the name tie the match to a queue's own
    // line, so a name mentioned elsewhere does not count.
    for (const std::string& q : names)
        EXPECT_EQ(Count(r.out, "\n  " + q + " "), 1u) << q << "\n" << r.out;
    // The trailing space keeps job 2 from being found in "#21 ".
    for (int id : jobs)
        EXPECT_EQ(Count(r.out, "#" + std::to_string(id) + " "), 1u) << id << "\n" << r.out;
    // Read before the JSON run below, whose requests would otherwise be counted as well.
    ops = OperationsSince(log, from);

    // The JSON form says which queues were let in without asking.
    const RunResult j = Presslet(
        {"--list", "--json", "--spooler", QString::fromStdString("ipp:" + cupsd.Server())});
    const QJsonArray servers =
        QJsonDocument::fromJson(QByteArray::fromStdString(j.out)).object()["servers"].toArray();
    // value() gives Undefined for a missing key, which keeps a queue without the field apart from
    // one where it is false or null.
    std::map<std::string, QJsonValue> asked;
    for (const QJsonValue& s : servers)
        for (const QJsonValue& p : s.toObject()["printers"].toArray())
            asked[p.toObject().value("name").toString().toStdString()] =
                p.toObject().value("accessAsked");
    // Must come before the lookups below, because operator[] adds a missing name. It would add it
    // as Null, not Undefined, so the check on "secret" also fails if that queue has no record.
    EXPECT_EQ(asked.size(), names.size()) << j.out;
    EXPECT_EQ(asked["q100"], QJsonValue(false)) << j.out;
    EXPECT_EQ(asked["walled"], QJsonValue(false)) << j.out;
    EXPECT_TRUE(asked["secret"].isUndefined()) << j.out; // refused: not read
    return ops;
}

// One line for each operation, in name order as the map keeps them, so the two runs can be
// compared by eye in a failure message.
std::string Seen(const std::map<std::string, int>& ops)
{
    std::string seen;
    for (const auto& [op, n] : ops)
        seen += op + " " + std::to_string(n) + "\n";
    return seen;
}

// Adds up the requests of all operations, so growth under an operation that has no limit of its
// own still shows.
int Total(const std::map<std::string, int>& ops)
{
    int n = 0;
    for (const auto& [op, k] : ops)
        n += k;
    return n;
}

// A server is read by kind, one CUPS-Get-Printers and one Get-Jobs however
// many queues it has, and no queue is asked on its own but one that asks
// for a login: four times the queues, the same requests.
TEST(ListIntegration, AServerIsReadByKindAndEachQueueAndJobIsListedOnce)
{
    if (const std::string why = CTestCupsd::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const std::map<std::string, int> few = ListAndCount(20);
    // A failure inside ListAndCount does not end this test, so it is checked here before the
    // counts are trusted.
    ASSERT_FALSE(HasFailure());
    const std::map<std::string, int> many = ListAndCount(80);
    ASSERT_FALSE(HasFailure());
    for (const auto* ops : {&few, &many}) {
        SCOPED_TRACE(Seen(*ops));
        // Looks up with find because the map is const and operator[] would have to insert. An
        // operation that was not logged counts as 0.
        const auto count = [&](const char* op) {
            auto it = ops->find(op);
            return it == ops->end() ? 0 : it->second;
        };
        // To learn what kind of server it is, to list its printers, and
        // once more if the listing outlasts a burst on a slow machine.
        EXPECT_LE(count("CUPS-Get-Printers"), 3);
        EXPECT_LE(count("Get-Jobs"), 2);
        // The queue that asks for a login, at its own resource.
        EXPECT_LE(count("Get-Printer-Attributes"), 2);
    }
    // One request more is allowed for a listing that took longer. A request for each queue would
    // add 60 between the two runs and fail clearly.
    EXPECT_LE(Total(many), Total(few) + 1) << Seen(few) << "\n" << Seen(many);
}

// The JSON type of each field a record must have; "string?" may be
// absent, "null|object" is either.
void ExpectFields(const QJsonObject& o,
                  const std::vector<std::pair<const char*, const char*>>& spec,
                  const std::string& what)
{
    const auto typeName = [](const QJsonValue& v) -> std::string {
        switch (v.type()) {
        case QJsonValue::Null:
            return "null";
        case QJsonValue::Bool:
            return "bool";
        case QJsonValue::Double:
            // Qt reports JSON numbers as Double whether whole or not. 3 comes back from toInteger
            // as 3 and is an "integer"; 2.5 cannot be converted, comes back as 0, and is a
            // "number".
            return v.toDouble() == static_cast<double>(v.toInteger()) ? "integer" : "number";
        case QJsonValue::String:
            return "string";
        case QJsonValue::Array:
            return "array";
        case QJsonValue::Object:
            return "object";
        default:
            return "absent";
        }
    };
    for (const auto& [key, type] : spec) {
        const std::string t = typeName(o.value(key));
        const std::string want = type;
        // A substring test, so that one text can allow several types: "null|object" contains both
        // "null" and "object".
        const bool ok = want.find(t) != std::string::npos;
        EXPECT_TRUE(ok) << what << "." << key << " is " << t << ", wanted " << want;
    }
}

TEST(ListIntegration, TheJsonFormKeepsItsDisplayStringsAndCarriesValuesScriptsCanUse)
{
    if (const std::string why = CTestCupsd::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CTestCupsd cupsd;
    ASSERT_TRUE(cupsd.Start()) << cupsd.Error();
    ASSERT_TRUE(cupsd.AddFileQueue("front-desk", "-m raw")) << cupsd.Error();
    ASSERT_TRUE(cupsd.AddFileQueue("legal", "-m raw")) << cupsd.Error();
    ASSERT_EQ(cupsd.Run("cupsdisable front-desk"), 0);
    // Two seconds of room on each side, because the time printed may have no fractions. A job sent
    // at 10:00:05.9 may read 10:00:05, which is before an exact start of 10:00:05.8.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    const int job = cupsd.Submit("legal");
    ASSERT_NE(job, 0);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(2);

    // Far from universal time, so a local time passed off as one shows.
    QProcessEnvironment zone;
    zone.insert("TZ", "Pacific/Auckland");
    const RunResult r = Presslet(
        {"--list", "--json", "--spooler", QString::fromStdString("ipp:" + cupsd.Server())}, zone);
    ASSERT_EQ(r.code, 0) << r.err;
    // Parsing bad text gives an empty object, so the error is checked before the fields; otherwise
    // every field would be reported absent instead of the real cause.
    QJsonParseError error{};
    const QJsonObject root =
        QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    ExpectFields(root,
                 {{"schemaVersion", "integer"},
                  {"listedAt", "string"},
                  {"spooler", "object"},
                  {"servers", "array"}},
                 "root");
    EXPECT_EQ(root["schemaVersion"].toInt(), 1);
    EXPECT_TRUE(QDateTime::fromString(root["listedAt"].toString(), Qt::ISODateWithMs).isValid())
        << root["listedAt"].toString().toStdString();
    EXPECT_EQ(root["spooler"].toObject()["name"].toString(), "ipp");

    const QJsonArray servers = root["servers"].toArray();
    ASSERT_EQ(servers.size(), 1) << r.out;
    const QJsonObject server = servers[0].toObject();
    ExpectFields(server,
                 {{"name", "string"},
                  {"thisComputer", "bool"},
                  {"error", "null"},
                  {"uri", "string"},
                  {"printers", "array"}},
                 "server");
    const QString base = QString::fromStdString("ipp://" + cupsd.Server());
    EXPECT_EQ(server["uri"].toString(), base + "/");

    const QJsonArray printers = server["printers"].toArray();
    ASSERT_EQ(printers.size(), 2) << r.out;
    struct Want {
        const char* name;
        const char* state;
        const char* reason; // one of its state reasons, or null for none
        int jobs;
    } wants[] = {
        {"front-desk", "stopped", "paused", 0},
        {"legal", "idle", nullptr, 1},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.name);
        QJsonObject printer;
        // Finds the record by name, so the test does not depend on the order of the printers. The
        // object stays empty if the name is not there.
        for (const QJsonValue& v : printers)
            if (v.toObject()["name"].toString() == w.name)
                printer = v.toObject();
        ASSERT_FALSE(printer.isEmpty()) << r.out;
        ExpectFields(printer,
                     {{"name", "string"},
                      {"status", "string"},
                      {"jobCount", "integer"},
                      {"error", "null"},
                      {"state", "string"},
                      {"stateReasons", "array"},
                      {"uri", "string"},
                      {"jobs", "array"}},
                     w.name);
        EXPECT_EQ(printer["state"].toString(), w.state);
        const QJsonArray reasons = printer["stateReasons"].toArray();
        // An idle queue must have no reasons at all, while a stopped one need only include the
        // expected reason and may have others.
        if (w.reason == nullptr)
            EXPECT_TRUE(reasons.isEmpty()) << r.out;
        else
            EXPECT_TRUE(reasons.contains(QJsonValue(w.reason))) << r.out;
        EXPECT_EQ(printer["uri"].toString(), base + "/printers/" + w.name);
        EXPECT_EQ(printer["jobCount"].toInt(), w.jobs);
        EXPECT_EQ(printer["jobs"].toArray().size(), w.jobs);
    }

    QJsonObject legal;
    for (const QJsonValue& v : printers)
        if (v.toObject()["name"].toString() == "legal")
            legal = v.toObject();
    const QJsonObject held = legal["jobs"].toArray()[0].toObject();
    ExpectFields(held,
                 {{"id", "integer"},
                  {"printer", "string"},
                  {"document", "string"},
                  {"user", "string"},
                  {"status", "string"},
                  {"state", "string"},
                  {"stateReasons", "array"},
                  {"size", "string"},
                  {"sizeBytes", "integer"},
                  {"submitted", "string"},
                  {"submittedAt", "string"},
                  {"pagesPrinted", "integer"},
                  {"totalPages", "integer"},
                  {"uri", "string"}},
                 "job");
    EXPECT_EQ(held["id"].toInt(), job);
    EXPECT_EQ(held["printer"].toString(), "legal");
    EXPECT_EQ(held["state"].toString(), "pending-held");
    EXPECT_TRUE(held["stateReasons"].toArray().contains(QJsonValue("job-hold-until-specified")))
        << r.out;
    EXPECT_EQ(held["uri"].toString(), base + "/jobs/" + QString::number(job));
    EXPECT_GT(held["sizeBytes"].toInteger(), 0);
    const QString at = held["submittedAt"].toString();
    // The Z marks universal time. A local time would have no mark or an offset, and Auckland's
    // would also miss the window below by many hours.
    EXPECT_TRUE(at.endsWith('Z')) << at.toStdString();
    const QDateTime submitted = QDateTime::fromString(at, Qt::ISODate);
    ASSERT_TRUE(submitted.isValid()) << at.toStdString();
    EXPECT_TRUE(submitted >= before && submitted <= after)
        << at.toStdString() << " not between " << before.toString(Qt::ISODate).toStdString()
        << " and " << after.toString(Qt::ISODate).toStdString();
}

} // namespace
