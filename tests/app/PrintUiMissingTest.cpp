// SPDX-License-Identifier: Apache-2.0
// The printer commands when the printer user-interface library is missing,
// or present without its entry points: Properties falls back to the
// program's own list, the other commands do nothing.
#include <gtest/gtest.h>

#include "tests/app/DocTestSupport.h"

using namespace doctest;

namespace {

class PrintUiMissing : public DocFixture
{
};

} // namespace

TEST_F(PrintUiMissing, CommandsKeepTheirFallbacks)
{
    OpenFile("[F]\r\nA\r\n\\\\SRV1\\P1\r\n");
    ASSERT_TRUE(WaitInitFinished());
    struct Case {
        const char* what;
        HMODULE hLibrary;
    } cases[] = {
        {"no library", nullptr},
        // A library of the right kind of name that exports none of them.
        {"no entry points", LoadLibraryA("TESTMOD.DLL")},
    };
    ASSERT_NE(cases[1].hLibrary, nullptr) << "the test library is built beside the test";
    for (const Case& c : cases) {
        if (doc->m_hPrinterUI != nullptr && doc->m_hPrinterUI != c.hLibrary)
            FreeLibrary(doc->m_hPrinterUI);
        doc->m_hPrinterUI = c.hLibrary;
        std::vector<std::string> shown;
        doc->m_fnShowPrinterProperties = [&](CPrinter& p) { shown.push_back(p.GetPrinterName()); };
        const std::size_t nPrinters = net->PrinterCount();

        doc->SetCurrentPrinterFilter("A", FALSE, FALSE);
        ASSERT_TRUE(frame->RunCommand(ID_PRINTER_PROPERTIES));
        ASSERT_TRUE(frame->RunCommand(ID_PRINTER_DOCUMENT_DEFAULTS));
        ASSERT_TRUE(frame->RunCommand(ID_SERVER_PROPERTIES));
        ASSERT_TRUE(frame->RunCommand(ID_PRINTER_ADD));
        doc->SetCurrentPrinterFilter("\\\\SRV1\\P1", FALSE, FALSE);
        ASSERT_TRUE(frame->RunCommand(ID_PRINTER_PROPERTIES));

        EXPECT_EQ(shown, (std::vector<std::string>{"A", "\\\\SRV1\\P1"})) << c.what;
        EXPECT_EQ(net->PrinterCount(), nPrinters) << c.what;
        EXPECT_TRUE(prompt.messages.empty()) << c.what;
    }
}
