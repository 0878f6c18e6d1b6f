// SPDX-License-Identifier: Apache-2.0
// A refusal reads the same whichever side reads the answer: the error the
// caller gets and the server's words beside it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppServer.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/SpoolerBackend.h"
#include "tests/support/ScriptedIppServer.h"

using namespace presslet::spooler;
using presslet::spooler::ipp::CIppBackend;
using presslet::test::CScriptedIppServer;
using presslet::test::ScriptedReply;

namespace {

// A scripted server answers one printer query per row, and a CIppBackend opened against it must
// turn that answer into a Win32 error plus readable words. Rows with a status line are refused at
// the HTTP level, the others inside a well-formed IPP answer. OpenPrinter returns the error, and
// LastServerMessage(), which takes no argument, is read straight after it. Each row builds its own
// server and backend, so no words or connection state pass between rows through them.
TEST(IppWire, ARefusalGivesTheErrorAndTheServersWords)
{
    // The status line can carry a header after a line break, as in the 401 row, whose challenge
    // names an authentication scheme the client has no credentials for.
    struct Case {
        const char* what;
        const char* statusLine; // empty: an IPP answer
        ipp_status_t ipp;
        const char* message; // the answer's status-message (nullptr: none)
        DWORD error;
        const char* words;
    } cases[] = {
        {"HTTP forbidden", "HTTP/1.1 403 Forbidden", IPP_STATUS_OK, nullptr, ERROR_ACCESS_DENIED,
         "Forbidden"},
        {"HTTP credentials asked for, none known",
         "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"CUPS\"", IPP_STATUS_OK,
         nullptr, ERROR_ACCESS_DENIED, "Unauthorized"},
        {"HTTP not found", "HTTP/1.1 404 Not Found", IPP_STATUS_OK, nullptr,
         ERROR_INVALID_PRINTER_NAME, "Not Found"},
        {"HTTP bad request", "HTTP/1.1 400 Bad Request", IPP_STATUS_OK, nullptr,
         ERROR_INVALID_PARAMETER, "Bad Request"},
        {"HTTP not implemented", "HTTP/1.1 501 Not Implemented", IPP_STATUS_OK, nullptr,
         ERROR_NOT_SUPPORTED, "Not Implemented"},
        {"IPP refusal with words", "", IPP_STATUS_ERROR_NOT_POSSIBLE, "Printer is busy.",
         ERROR_INVALID_PRINTER_STATE, "Printer is busy."},
        {"IPP refusal without words", "", IPP_STATUS_ERROR_NOT_AUTHORIZED, nullptr,
         ERROR_ACCESS_DENIED, "client-error-not-authorized"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler needs the server's own DefaultReply, but the lambda is an argument of the
        // constructor. It captures this pointer by reference and sees the value assigned below,
        // which must happen before the first request.
        CScriptedIppServer* self = nullptr;
        CScriptedIppServer server([&](ipp_t* request, const std::string& resource) {
            // Other operations get the normal answer, so the refusal under test comes from the
            // attributes query alone.
            if (ippGetOperation(request) != IPP_OP_GET_PRINTER_ATTRIBUTES)
                return self->DefaultReply(request, resource);
            ScriptedReply reply;
            if (*c.statusLine) {
                // The body is HTML and not IPP, so the expected words, such as "Forbidden", have
                // to come from the status line.
                reply.statusLine = c.statusLine;
                reply.rawBody = "<html><body>No.</body></html>";
                return reply;
            }
            reply.ipp = CScriptedIppServer::Response(request, c.ipp);
            // Without a status-message the row expects the keyword of the status code instead, as
            // in "client-error-not-authorized".
            if (c.message)
                ippAddString(reply.ipp.get(), IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message",
                             nullptr, c.message);
            return reply;
        });
        self = &server;
        server.AddQueue("q1", 1);
        CIppBackend backend(server.Address());
        std::shared_ptr<CBackendPrinter> printer;
        EXPECT_EQ(backend.OpenPrinter("q1", nullptr, printer), c.error);
        EXPECT_EQ(LastServerMessage(), c.words);
        // The connection goes on: the server is not taken for one gone away.
        EXPECT_FALSE(backend.DefaultServer()->IsDown());
    }
}

} // namespace
