// SPDX-License-Identifier: Apache-2.0
// The printer file of Export and Import Printers: what is written comes back
// the same, byte for byte, and a file that is cut short, damaged or newer
// than the reader is refused with the line at fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/printui/PrinterExportFile.h"

using namespace presslet::printui;
using presslet::spooler::AccessMode;
using presslet::spooler::PrinterDefinition;

namespace {

PrinterDefinition Laser()
{
    PrinterDefinition d;
    d.sName = "Laser-2";
    d.sComment = "Laser by the kitchen";
    d.sLocation = "Room 1";
    d.sDevice = "socket://10.0.0.2:9100";
    d.sMakeModel = "Generic PostScript Printer";
    d.sPpd = "*PPD-Adobe: \"4.3\"\n*ModelName: \"Laser\"\n";
    d.defaults = {{"sides-default", "two-sided-long-edge"}, {"media-default", "iso_a4_210x297mm"}};
    d.bShared = true;
    d.sErrorPolicy = "retry-job";
    d.sOpPolicy = "default";
    d.sBannerStart = "none";
    d.sBannerEnd = "standard";
    d.access = AccessMode::OnlyListed;
    d.users = {"alice", "bob"};
    return d;
}

PrinterDefinition Class(const std::string& name, std::vector<std::string> members)
{
    PrinterDefinition d;
    d.sName = name;
    d.bClass = true;
    d.members = std::move(members);
    d.sComment = "all of them";
    return d;
}

void ExpectSame(const PrinterDefinition& a, const PrinterDefinition& b, const std::string& what)
{
    EXPECT_EQ(a.sName, b.sName) << what;
    EXPECT_EQ(a.bClass, b.bClass) << what;
    EXPECT_EQ(a.members, b.members) << what;
    EXPECT_EQ(a.sComment, b.sComment) << what;
    EXPECT_EQ(a.sLocation, b.sLocation) << what;
    EXPECT_EQ(a.sDevice, b.sDevice) << what;
    EXPECT_EQ(a.bDeviceCredentialsDropped, b.bDeviceCredentialsDropped) << what;
    EXPECT_EQ(a.sMakeModel, b.sMakeModel) << what;
    EXPECT_TRUE(a.sPpd == b.sPpd) << what << ": the driver description differs";
    EXPECT_EQ(a.defaults, b.defaults) << what;
    EXPECT_EQ(a.bShared, b.bShared) << what;
    EXPECT_EQ(a.sErrorPolicy, b.sErrorPolicy) << what;
    EXPECT_EQ(a.sOpPolicy, b.sOpPolicy) << what;
    EXPECT_EQ(a.sBannerStart, b.sBannerStart) << what;
    EXPECT_EQ(a.sBannerEnd, b.sBannerEnd) << what;
    EXPECT_EQ(a.access, b.access) << what;
    EXPECT_EQ(a.users, b.users) << what;
}

bool IsUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

std::string Header()
{
    return "presslet-printers 1.0\n";
}

} // namespace

TEST(PrinterFile, EveryFieldAndEveryByteComesBack)
{
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte += static_cast<char>(c);

    struct Case {
        const char* what;
        std::vector<PrinterDefinition> defs;
    };
    std::vector<Case> cases;
    cases.push_back({"one printer with everything", {Laser()}});
    {
        PrinterDefinition d = Laser();
        d.sPpd = everyByte + everyByte;
        cases.push_back({"a driver description of every byte", {d}});
    }
    {
        PrinterDefinition d = Laser();
        d.sPpd = "*PPD-Adobe: \"4.3\"\r\n*Last: x\r\n\r\n*NoLineEnd: \"y\"";
        cases.push_back({"CR LF line ends and no last line end", {d}});
    }
    {
        PrinterDefinition d = Laser();
        d.sPpd = std::string(5000, 'A') + "\n" + std::string(3000, '\\') + "\xC3";
        cases.push_back({"lines longer than one piece, a cut UTF-8 sequence at the end", {d}});
    }
    {
        PrinterDefinition d = Laser();
        d.sName = "Dr\xC3\xBC"
                  "cker-\xE2\x82\xAC";
        d.sComment = "  leading and trailing blanks  ";
        d.sLocation = "a=b\\c\\nd [x] # not a comment";
        d.sMakeModel = "Latin-1 \xFC and a lone \x80";
        d.defaults = {{"odd=keyword", "value=with=equals"}, {"empty-value", ""}};
        d.users = {"", "name with spaces"};
        cases.push_back({"names and values with the format's own characters", {d}});
    }
    {
        PrinterDefinition d = Laser();
        d.sDevice = "smb://alice@host/queue";
        d.bDeviceCredentialsDropped = true;
        d.access = AccessMode::AllButListed;
        d.bShared = false;
        cases.push_back({"dropped credentials, all but listed, not shared", {d}});
    }
    {
        PrinterDefinition bare;
        bare.sName = "bare";
        cases.push_back({"a printer with nothing but a name", {bare}});
    }
    {
        PrinterDefinition a = Laser(), b = Laser();
        b.sName = "Laser-3";
        b.sPpd.clear();
        cases.push_back(
            {"printers and classes", {Class("AllLasers", {"Laser-2", "Laser-3"}), a, b}});
    }
    cases.push_back({"no printers at all", {}});

    for (const Case& c : cases) {
        const std::string text = WritePrinterFile(c.defs);
        EXPECT_TRUE(IsUtf8(text)) << c.what;
        std::vector<PrinterDefinition> back;
        PrinterFileProblem problem;
        ASSERT_TRUE(ReadPrinterFile(text, back, problem))
            << c.what << ": " << PrinterFileProblemText(problem);
        // Classes are written after the printers they may name.
        std::vector<PrinterDefinition> expected;
        for (const PrinterDefinition& d : c.defs)
            if (!d.bClass)
                expected.push_back(d);
        for (const PrinterDefinition& d : c.defs)
            if (d.bClass)
                expected.push_back(d);
        ASSERT_EQ(back.size(), expected.size()) << c.what;
        for (std::size_t i = 0; i < back.size(); ++i)
            ExpectSame(back[i], expected[i], c.what);
        // Writing what was read gives the same file.
        EXPECT_EQ(WritePrinterFile(back), text) << c.what;
    }
}

TEST(PrinterFile, APasswordInADeviceAddressIsNeverWritten)
{
    PrinterDefinition d = Laser();
    d.sDevice = "smb://alice:s3cr3t-pw@fileserver/queue";
    const std::string text = WritePrinterFile({d});
    EXPECT_EQ(text.find("s3cr3t-pw"), std::string::npos) << text;
    std::vector<PrinterDefinition> back;
    PrinterFileProblem problem;
    ASSERT_TRUE(ReadPrinterFile(text, back, problem)) << PrinterFileProblemText(problem);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].sDevice, "smb://alice@fileserver/queue");
    EXPECT_TRUE(back[0].bDeviceCredentialsDropped) << "the import must say it needs them again";
}

TEST(PrinterFile, EscapesAreExactAndBadOnesRefused)
{
    const std::pair<std::string, std::string> good[] = {
        {"plain", "plain"},
        {"a\\\\b", "a\\b"},
        {"\\n\\r\\t", "\n\r\t"},
        {"\\x00\\xff\\x7F", std::string("\0\xff\x7f", 3)},
        {"", ""},
    };
    for (const auto& [in, expect] : good) {
        std::string out;
        ASSERT_TRUE(UnescapePrinterFileValue(in, out)) << in;
        EXPECT_EQ(out, expect) << in;
    }
    // Well-formed UTF-8 stays as it is; any other byte above 0x7F is escaped.
    const std::pair<std::string, std::string> written[] = {
        {"a\\b=c", "a\\\\b=c"},
        {std::string("\0\x01\x7f", 3), "\\x00\\x01\\x7F"},
        {"\xC3\xBC \xE2\x82\xAC \xF0\x9F\x96\xA8", "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x96\xA8"},
        {"\xFC", "\\xFC"},
        {"\xC0\x80", "\\xC0\\x80"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"\xE2\x82", "\\xE2\\x82"},
    };
    for (const auto& [in, expect] : written)
        EXPECT_EQ(EscapePrinterFileValue(in), expect) << expect;
    for (const char* bad : {"\\", "end\\", "\\q", "\\x", "\\x4", "\\xG0", "\\x0G", "\\N"}) {
        std::string out;
        EXPECT_FALSE(UnescapePrinterFileValue(bad, out)) << bad;
    }
}

TEST(PrinterFile, DamagedFilesAreRefusedWithTheLineAtFault)
{
    const std::string good = WritePrinterFile({Laser(), Class("Both", {"Laser-2"})});
    // The line of the first "name=" and how many lines the good file has.
    struct Case {
        const char* what;
        std::string text;
        int nLine; // the line the problem names
    };
    const std::string printer = "[printer]\nname=A\n";
    const Case cases[] = {
        {"an empty file", "", 1},
        {"another file altogether", "[General]\nName=x\n", 1},
        {"no version", "presslet-printers\n[end]\n", 1},
        {"a version that is not a number", "presslet-printers 1.x\n[end]\n", 1},
        {"a newer major version", "presslet-printers 2.0\n[printer]\nname=A\n[end]\n", 1},
        {"version zero", "presslet-printers 0.9\n[end]\n", 1},
        {"cut short before the end line", good.substr(0, good.rfind("[end]")), -1},
        {"cut inside a driver description line", good.substr(0, good.find("ppd=") + 12), -1},
        {"cut inside an escape", Header() + printer + "description=ab\\x4", 4},
        {"an unknown escape", Header() + printer + "location=a\\qb\n[end]\n", 4},
        {"a bad escape in a default", Header() + printer + "default=k\\=v\n[end]\n", 4},
        {"a default without a keyword", Header() + printer + "default==v\n[end]\n", 4},
        {"a default without a value part", Header() + printer + "default=k\n[end]\n", 4},
        {"two printers of one name",
         Header() + printer + "[printer]\nname=B\n[class]\nname=a\nmember=B\n[end]\n", 7},
        {"one key twice", Header() + printer + "location=x\nlocation=y\n[end]\n", 5},
        {"a section without a name", Header() + "[printer]\nlocation=x\n[end]\n", 2},
        {"an empty name", Header() + "[printer]\nname=\n[end]\n", 3},
        {"a member of a printer", Header() + printer + "member=B\n[end]\n", 4},
        {"a driver description of a class", Header() + "[class]\nname=C\nppd=*x\n[end]\n", 4},
        {"shared neither yes nor no", Header() + printer + "shared=true\n[end]\n", 4},
        {"an unknown access mode", Header() + printer + "access=some\n[end]\n", 4},
        {"unknown device credentials", Header() + printer + "device-credentials=pw\n[end]\n", 4},
        {"a line that is no key", Header() + printer + "just words\n[end]\n", 4},
        {"a key in capitals", Header() + printer + "Location=x\n[end]\n", 4},
        {"an unclosed section", Header() + "[printer\nname=A\n[end]\n", 2},
        {"text after the end line", Header() + printer + "[end]\n[printer]\nname=B\n", 5},
    };
    for (const Case& c : cases) {
        std::vector<PrinterDefinition> out{Laser()};
        PrinterFileProblem problem;
        EXPECT_FALSE(ReadPrinterFile(c.text, out, problem)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what << ": nothing of a refused file is taken";
        EXPECT_FALSE(problem.sText.empty()) << c.what;
        if (c.nLine > 0) {
            EXPECT_EQ(problem.nLine, c.nLine) << c.what << ": " << problem.sText;
        } else {
            EXPECT_GT(problem.nLine, 1) << c.what << ": " << problem.sText;
        }
        EXPECT_EQ(PrinterFileProblemText(problem).rfind("Line ", 0), 0u) << c.what;
    }
}

TEST(PrinterFile, ALaterMinorVersionIsReadAndWhatItAddsPassedOver)
{
    const std::string text = "\xEF\xBB\xBFpresslet-printers 1.7\r\n"
                             "written-by=a later program\r\n"
                             "# a comment\r\n"
                             "\r\n"
                             "[printer]\r\n"
                             "name=A\r\n"
                             "colour-profile=sRGB\r\n"
                             "location=Room 2\r\n"
                             "[scanner]\r\n"
                             "name=S\r\n"
                             "anything=goes\r\n"
                             "[class]\r\n"
                             "name=C\r\n"
                             "member=A\r\n"
                             "[end]\r\n"
                             "\r\n"
                             "# trailing comment\r\n";
    std::vector<PrinterDefinition> out;
    PrinterFileProblem problem;
    std::vector<PrinterFileProblem> ignored;
    ASSERT_TRUE(ReadPrinterFile(text, out, problem, &ignored)) << PrinterFileProblemText(problem);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].sName, "A");
    EXPECT_EQ(out[0].sLocation, "Room 2") << "a CR LF file keeps no CR in its values";
    EXPECT_FALSE(out[0].bClass);
    EXPECT_EQ(out[1].sName, "C");
    EXPECT_TRUE(out[1].bClass);
    EXPECT_EQ(out[1].members, std::vector<std::string>{"A"});
    std::vector<int> lines;
    for (const PrinterFileProblem& p : ignored)
        lines.push_back(p.nLine);
    EXPECT_EQ(lines, (std::vector<int>{2, 7, 9})) << "file key, unknown key, unknown section";
}
