// SPDX-License-Identifier: Apache-2.0
// One request on the server's connection, its answer read in large pieces
// where that can be done. Once its small buffer (2 KB) is empty libcups reads
// an answer a field at a time, a poll and a recv for each: a page of a
// thousand jobs took a quarter of a second. Here the request goes out
// without "Expect: 100-continue" (no wait for an interim answer), libcups
// reads the answer's headers, and the body of a successful answer is read in
// pieces of 64 KB and decoded from memory. An HTTP refusal is told as libcups
// tells it. Credentials asked for, an upgrade to encryption, credentials
// libcups makes anew per request, an encrypted connection: through libcups
// as before.
#pragma once

#include <cups/cups.h>

#include <cstddef>
#include <string>

namespace presslet::spooler::ipp {

// How a request went, beside its answer.
struct WireAnswer {
    // No answer came at all (the connection failed or fell silent), which
    // libcups' own request would have told through cupsLastError().
    bool bNoAnswer = false;
    // The answer was read here: its status and words are these, not
    // libcups' last error.
    bool bOwnRead = false;
    // Read here, and cut short or no IPP: nothing of it can be used.
    bool bUnreadable = false;
    int nStatus = 0;
    std::string sMessage;
};

// As cupsDoRequest (the request is freed), on an unencrypted connection
// with its answer read in large pieces. The connection's timeout callback
// bounds every wait.
ipp_t* DoRequestWhole(http_t* http, ipp_t* request, const char* resource, WireAnswer& a);

} // namespace presslet::spooler::ipp
