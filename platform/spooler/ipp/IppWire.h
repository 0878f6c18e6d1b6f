// SPDX-License-Identifier: Apache-2.0
// One request on the server's connection, its answer taken in one read where
// that can be done. Once its buffer is empty libcups reads an answer a few
// bytes per system call (a poll and a recv each), and cupsd sends an answer's
// headers and its body apart, so a body that was not there yet when the
// headers came was read in hundreds of small pieces. Here the answer is
// awaited whole (up to the size of libcups' buffer, within the request's
// time limit) before libcups reads it, so that its first read takes the
// headers and the body together. The request goes out without "Expect:
// 100-continue": libcups reads whatever comes with the interim answer, and
// the final answer's headers came with it often enough to leave the body to
// the small reads. Anything this cannot tell about (an encrypted connection,
// a chunked or larger answer, credentials libcups makes anew per request) is
// read as before.
#pragma once

#include <cups/cups.h>

#include <chrono>
#include <cstddef>

namespace presslet::spooler::ipp {

// As cupsDoRequest (the request is freed), on an unencrypted connection
// with the answer awaited whole until deadline at most. *pNoAnswer is set
// when no answer came at all (the connection failed or fell silent), which
// libcups' own request would have told through cupsLastError().
ipp_t* DoRequestWhole(http_t* http, ipp_t* request, const char* resource,
                      std::chrono::steady_clock::time_point deadline, bool* pNoAnswer);

// From the first bytes waiting on the connection: how many make the whole
// answer (any interim 1xx answers, the headers and a body of stated length);
// 0 when its headers are not all there yet; kUnknownLength when these bytes
// cannot say (not HTTP, chunked, no length).
constexpr std::size_t kUnknownLength = static_cast<std::size_t>(-1);
std::size_t WholeAnswerLength(const char* data, std::size_t n);

} // namespace presslet::spooler::ipp
