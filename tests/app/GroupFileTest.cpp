// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/GroupFile.h"

namespace {

// Records what the reader reports, and builds the folders the way the
// document does (repeated sections and printers kept once).
struct Recorder : CGroupFile::ISink {
    // A collapsed folder X is recorded as "[-X]", an expanded one as "[X]".
    void OnSection(const std::string& sName, bool bCollapsed) override
    {
        events.push_back("[" + std::string(bCollapsed ? "-" : "") + sName + "]");
        // Indexing creates the folder even if no printer follows, and leaves the printers of a
        // repeated section in place.
        groups[sName];
        if (bCollapsed)
            collapsed.insert(sName);
    }
    void OnPrinter(const std::string& sFolder, const std::string& sPrinter) override
    {
        // The event list keeps order and duplicates, while the set below drops repeats. Tests can
        // therefore check both what was reported and what it amounts to.
        events.push_back(sFolder + ":" + sPrinter);
        groups[sFolder].insert(sPrinter);
    }
    std::vector<std::string> events;
    GroupMap groups;
    std::set<std::string> collapsed;
};

Recorder Read(std::string data)
{
    CArchive ar(CArchive::load, data);
    Recorder r;
    CGroupFile::Read(ar, r);
    return r;
}

std::string Write(const GroupMap& groups, const std::set<std::string>& collapsed)
{
    std::string out;
    // The archive is still open when out is returned, so Write must have delivered all its bytes
    // by then.
    CArchive ar(CArchive::store, out);
    CGroupFile::Write(ar, groups, [&](const std::string& s) { return collapsed.count(s) != 0; });
    return out;
}

} // namespace

TEST(GroupFile, ReadingCases)
{
    // A header is a line of at least two characters that begins with [ and ends with ]; anything
    // else after it is a printer, even a blank line. All leading minus signs are dropped from a
    // folder name and together mean collapsed: "[---X]" gives X, recorded as "[-X]", and "[--]"
    // gives an empty name, recorded as "[-]".
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::string> events;
    } cases[] = {
        {"empty file", "", {}},
        {"one folder", "[A]\r\nP1\r\nP2\r\n", {"[A]", "A:P1", "A:P2"}},
        {"folder without printers", "[A]\r\n[B]\r\nP\r\n", {"[A]", "[B]", "B:P"}},
        {"empty line is an empty name", "[A]\r\n\r\nP\r\n", {"[A]", "A:", "A:P"}},
        {"spaces kept", "[ A B ]\r\n  P 1  \r\n", {"[ A B ]", " A B :  P 1  "}},
        {"several minus signs", "[---X]\r\nP\r\n", {"[-X]", "X:P"}},
        {"only minus signs", "[--]\r\n", {"[-]"}},
        {"empty name", "[]\r\nP\r\n", {"[]", ":P"}},
        {"line feeds alone", "[A]\nP\n", {"[A]", "A:P"}},
        {"no final line end", "[A]\r\nP", {"[A]", "A:P"}},
        {"bracket inside is a printer", "[A]\r\n[x\r\nx]\r\n", {"[A]", "A:[x", "A:x]"}},
        {"one bracket alone is a printer", "[A]\r\n[\r\n", {"[A]", "A:["}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.data).events, c.events) << c.name;
}

TEST(GroupFile, RepeatedSectionsAndPrintersMergeIntoOneFolder)
{
    // P1 is listed twice, and section A is taken up again after B.
    Recorder r = Read("[A]\r\nP1\r\nP1\r\n[B]\r\nQ\r\n[A]\r\nP2\r\n");
    ASSERT_EQ(r.groups.size(), 2u);
    EXPECT_EQ(r.groups["A"], (std::set<std::string>{"P1", "P2"}));
}

TEST(GroupFile, WritesMapOrderSetOrderAndCollapsedMarks)
{
    GroupMap groups;
    // Names sort by byte value, so the expected order is A, then the name starting with a
    // backslash, then z. In the same way folder "A" comes before "a".
    groups["b folder"] = {"z", "\\\\SRV\\Q", "A"};
    groups["A"] = {};
    groups["a"] = {"", "  spaced  "};
    const std::string out = Write(groups, {"a"});
    // The blank line after [-a] is the printer with the empty name, which sorts first.
    EXPECT_EQ(out, "[A]\r\n"
                   "[-a]\r\n\r\n  spaced  \r\n"
                   "[b folder]\r\nA\r\n\\\\SRV\\Q\r\nz\r\n");
}

TEST(GroupFile, RoundTripKeepsEverythingButALeadingMinusSign)
{
    GroupMap groups;
    groups["Local Printers"] = {"HP LaserJet", "\\\\SERVER1\\Accounts", ""};
    groups[" padded "] = {" p ", "p"};
    groups["Collapsed"] = {"X"};
    groups["Empty"] = {};
    groups["-minus"] = {"m"};
    const std::set<std::string> collapsed = {"Collapsed", "Empty"};

    const std::string first = Write(groups, collapsed);
    Recorder r = Read(first);
    GroupMap expected = groups;
    // A folder whose own name begins with a minus sign loses it, and reads
    // as collapsed.
    expected.erase("-minus");
    expected["minus"] = {"m"};
    std::set<std::string> expectedCollapsed = collapsed;
    expectedCollapsed.insert("minus");
    EXPECT_EQ(r.groups, expected);
    EXPECT_EQ(r.collapsed, expectedCollapsed);

    // Written again from what was read, the file is stable.
    const std::string second = Write(r.groups, r.collapsed);
    // The comparison starts from the second text because the first may differ in order. "-minus"
    // sorts just after " padded ", but once read back as "minus" it sorts last, so the same line
    // [-minus] moves to the end.
    EXPECT_EQ(Write(Read(second).groups, Read(second).collapsed), second);
}

TEST(GroupFile, PrinterNamesThatLookLikeHeadersStayPrinters)
{
    // A name that would read as a header, with or without backslashes in front of its [, is
    // written with one more backslash, and reading takes one off. So [lab] becomes \[lab], and
    // \[lab] becomes \\[lab]. \\SRV\[lab] stays as it is, because other text stands between its
    // leading backslashes and the bracket.
    struct Case {
        std::string name;
        std::string line;
    } cases[] = {
        {"[lab]", "\\[lab]"},
        {"\\[lab]", "\\\\[lab]"},
        {"[]", "\\[]"},
        {"[-lab]", "\\[-lab]"},
        // Names as every file so far has them.
        {"\\\\SRV\\[lab]", "\\\\SRV\\[lab]"},
        {"lab]", "lab]"},
        {"[lab", "[lab"},
        {"\\", "\\"},
        {"", ""},
    };
    GroupMap groups;
    for (const Case& c : cases) {
        EXPECT_EQ(CGroupFile::PrinterLine(c.name), c.line) << c.name;
        EXPECT_EQ(CGroupFile::PrinterName(c.line), c.name) << c.line;
        groups["Lab"].insert(c.name);
    }
    // The same names once more through a whole file, where a line mistaken for a header would
    // split the folder.
    Recorder r = Read(Write(groups, {}));
    EXPECT_EQ(r.groups, groups);
}

TEST(GroupFile, NoTreeMeansNoCollapsedMarks)
{
    GroupMap groups;
    groups["A"] = {"P"};
    std::string out;
    CArchive ar(CArchive::store, out);
    // With no predicate given, Write has nothing to ask and marks no folder as collapsed.
    CGroupFile::Write(ar, groups, {});
    EXPECT_EQ(out, "[A]\r\nP\r\n");
}

TEST(GroupFile, WhatCountsAsAGroupFile)
{
    // Accepted data is either empty or begins with a complete header line, and holds no NUL. The
    // NUL case passes its length of 10 explicitly, since a string built from the literal alone
    // would end at the NUL.
    struct Case {
        const char* name;
        std::string data;
        bool bAccepted;
    } cases[] = {
        {"empty workspace", "", true},
        {"header first", "[A]\r\nP\r\n", true},
        {"header with line feed only", "[A]\nP", true},
        {"header only, no line end", "[A]", true},
        {"text before the first header", "hello\r\n[A]\r\n", false},
        {"blank first line", "\r\n[A]\r\n", false},
        {"binary with a NUL", std::string("[A]\r\nP\0Q\r\n", 10), false},
        {"binary without line ends", std::string(100000, '\x7f'), false},
        {"one bracket", "[\r\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGroupFile::IsGroupFileData(c.data), c.bAccepted) << c.name;
}

TEST(GroupFile, ReaderSurvivesAnyBytes)
{
    // Callers refuse such data first; the reader still must not fail on it.
    std::string junk;
    // The multiplier is odd, so each run of 256 steps yields every byte value once; 4096 bytes
    // make 16 such runs.
    for (int i = 0; i < 4096; ++i)
        junk.push_back(static_cast<char>((i * 7919) & 0xFF));
    Recorder r = Read(junk);
    EXPECT_FALSE(r.events.empty());
    Recorder one = Read("x");
    ASSERT_EQ(one.events.size(), 1u);
    // A first line that is no header is reported as a section with an empty name, not as a
    // printer, and its text is lost.
    EXPECT_EQ(one.events[0], "[]");
}
