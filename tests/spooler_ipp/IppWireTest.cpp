// SPDX-License-Identifier: Apache-2.0
// How much of what waits on a connection makes one whole answer.
#include <gtest/gtest.h>

#include <string>

#include "platform/spooler/ipp/IppWire.h"

using presslet::spooler::ipp::kUnknownLength;
using presslet::spooler::ipp::WholeAnswerLength;

namespace {

TEST(IppWire, WholeAnswerLengthFromTheFirstBytes)
{
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                           "Content-Length: 120\r\n\r\n";
    const std::string cont = "HTTP/1.1 100 Continue\r\n\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        size_t expected;
    } cases[] = {
        {"headers alone", ok, ok.size() + 120},
        {"headers and part of the body", ok + std::string(50, 'x'), ok.size() + 120},
        {"an interim answer first", cont + ok, cont.size() + ok.size() + 120},
        {"the interim answer alone", cont, 0},
        {"headers not all there", ok.substr(0, ok.size() - 3), 0},
        {"a first line cut short", "HTTP/1", 0},
        {"the name in other letters, spaces round the number",
         "HTTP/1.1 401 Unauthorized\r\ncontent-LENGTH:  7 \r\n\r\n", 57},
        {"no body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 38},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", kUnknownLength},
        {"no length", "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n\r\n", kUnknownLength},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 12a\r\n\r\n",
         kUnknownLength},
        {"a negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", kUnknownLength},
        {"no status", "HTTP/1.1\r\n\r\n", kUnknownLength},
        {"not HTTP (the rest of a body, encrypted bytes)", "\x16\x03\x01 some bytes",
         kUnknownLength},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WholeAnswerLength(c.bytes.data(), c.bytes.size()), c.expected) << c.what;
}

} // namespace
