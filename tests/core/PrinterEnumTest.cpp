// SPDX-License-Identifier: Apache-2.0
// Enumerating the printers of this computer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PrinterEnum.h"
#include "tests/support/FakeSpooler.h"

using presslet::test::Fake;
using presslet::test::MakePrinter;

namespace {

// Runs CPrinterEnum against the fake spooler, which holds the printers to return, the error to
// raise and a record of the calls it got. The fixture clears that shared fake before each test, so
// a test first fills m_enumResult, then calls Enumerate and takes the names out through Walk. Walk
// uses the set up: GetNext moves forward until it returns false, and a second walk finds nothing
// until Enumerate has succeeded again.
std::vector<std::string> Walk(CPrinterEnum& printers)
{
    std::vector<std::string> names;
    std::string name;
    while (printers.GetNext(name))
        names.push_back(name);
    return names;
}

class PrinterEnumTest : public ::testing::Test
{
protected:
    void SetUp() override { Fake().Clear(); }
};

} // namespace

TEST_F(PrinterEnumTest, ComputerWithoutPrintersFindsNothing)
{
    CPrinterEnum printers;
    EXPECT_FALSE(printers.Enumerate("WS01"));
    std::string name = "untouched";
    EXPECT_FALSE(printers.GetNext(name));
    EXPECT_EQ(name, "untouched");
}

TEST_F(PrinterEnumTest, NamesAreWalkedInByteOrderOnce)
{
    Fake().m_enumResult = {MakePrinter("b"), MakePrinter("A"), MakePrinter("a"), MakePrinter("b")};
    CPrinterEnum printers;
    EXPECT_TRUE(printers.Enumerate("WS01"));
    // 'A' (0x41) sorts before 'a' (0x61), and the two printers named b come out as one.
    EXPECT_EQ(Walk(printers), (std::vector<std::string>{"A", "a", "b"}));
    EXPECT_EQ(Walk(printers), std::vector<std::string>{}) << "the walk does not start over";
    ASSERT_EQ(Fake().m_enumFlags.size(), 2u) << "one call for the size, one for the data";
    EXPECT_EQ(Fake().m_enumFlags[0], PRINTER_ENUM_LOCAL);
    EXPECT_EQ(Fake().m_enumNames[1], "WS01");
}

TEST_F(PrinterEnumTest, SecondEnumerationReplacesTheFirst)
{
    Fake().m_enumResult = {MakePrinter("Old 1"), MakePrinter("Old 2")};
    CPrinterEnum printers;
    ASSERT_TRUE(printers.Enumerate(nullptr));
    EXPECT_EQ(Fake().m_enumNames.back(), "");
    std::string first;
    // Only one of the two names is taken, so "Old 2" is still waiting when the next enumeration
    // has to drop it.
    ASSERT_TRUE(printers.GetNext(first));

    Fake().m_enumResult = {MakePrinter("New")};
    EXPECT_TRUE(printers.Enumerate(nullptr));
    EXPECT_EQ(Walk(printers), std::vector<std::string>{"New"});
}

TEST_F(PrinterEnumTest, FailedEnumerationLeavesTheSetEmpty)
{
    Fake().m_enumResult = {MakePrinter("P1")};
    CPrinterEnum printers;
    ASSERT_TRUE(printers.Enumerate(nullptr));
    Fake().m_dwEnumError = RPC_S_SERVER_UNAVAILABLE;
    EXPECT_FALSE(printers.Enumerate(nullptr));
    EXPECT_EQ(Walk(printers), std::vector<std::string>{});
}
