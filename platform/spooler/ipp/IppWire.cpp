// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppWire.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <strings.h>

namespace presslet::spooler::ipp {

namespace {

using Clock = std::chrono::steady_clock;

// libcups' own buffer: an answer longer than this is not taken whole anyway.
constexpr std::size_t kWhole = 32768;

int MsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), INT_MAX));
}

bool StartsWithNoCase(const char* s, std::size_t n, const char* prefix)
{
    const std::size_t k = std::strlen(prefix);
    if (n < k)
        return false;
    for (std::size_t i = 0; i < k; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

// Sleeps until the whole answer waits on the socket, or the deadline.
void AwaitWholeAnswer(http_t* http, Clock::time_point deadline)
{
    // What libcups has in its buffer already (an answer that came with the
    // interim one, say) it reads from there: the socket may stay empty.
    const int fd = httpGetFd(http);
    if (fd < 0 || httpIsEncrypted(http) || httpGetReady(http) > 0)
        return;
    static thread_local char peek[kWhole];
    // A few rounds at most: the headers first, then the body they announce.
    for (int round = 0; round < 4; ++round) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, MsUntil(deadline)) <= 0 || !(p.revents & POLLIN))
            return;
        const ssize_t n = ::recv(fd, peek, sizeof peek, MSG_PEEK | MSG_DONTWAIT);
        if (n <= 0)
            return;
        std::size_t need = WholeAnswerLength(peek, static_cast<std::size_t>(n));
        if (need == 0 && static_cast<std::size_t>(n) < sizeof peek)
            need = static_cast<std::size_t>(n) + 1; // the rest of the headers
        if (need == 0 || need == kUnknownLength || need > sizeof peek ||
            static_cast<std::size_t>(n) >= need)
            return;
        // The socket reads as ready only once `need` bytes wait on it (or it
        // is closed).
        int low = static_cast<int>(need);
        if (::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &low, sizeof low) != 0)
            return;
        p.revents = 0;
        const int rc = ::poll(&p, 1, MsUntil(deadline));
        low = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &low, sizeof low);
        if (rc <= 0)
            return;
    }
}

// Sends the request as libcups would, but without "Expect: 100-continue".
// libcups' own send waits after the body for the interim answer and reads
// whatever came with it, often the final answer's headers without its body,
// which then stays behind in its buffer where nobody can wait for it whole.
// False where libcups must do it (a connection to make again, credentials
// it makes anew for each request); nothing was sent then.
bool SendWithoutInterimAnswer(http_t* http, ipp_t* request, const char* resource)
{
    if (httpGetState(http) != HTTP_STATE_WAITING)
        return false;
    if (const char* c = httpGetField(http, HTTP_FIELD_CONNECTION); c && strcasecmp(c, "close") == 0)
        return false;
    const char* auth = httpGetAuthString(http);
    if (auth && *auth && std::strncmp(auth, "Basic ", 6) != 0)
        return false;
    const std::string authorization = auth ? auth : "";
    httpClearFields(http);
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    char date[256];
    httpSetField(http, HTTP_FIELD_DATE, httpGetDateString2(time(nullptr), date, sizeof date));
    httpSetLength(http, ippLength(request));
    if (!authorization.empty())
        httpSetField(http, HTTP_FIELD_AUTHORIZATION, authorization.c_str());
    if (httpPost(http, resource) != 0)
        return false;
    ippSetState(request, IPP_STATE_IDLE);
    for (;;) {
        const ipp_state_t state = ippWrite(http, request);
        if (state == IPP_STATE_DATA)
            return true;
        if (state == IPP_STATE_ERROR)
            return false;
    }
}

} // namespace

std::size_t WholeAnswerLength(const char* data, std::size_t n)
{
    std::size_t pos = 0;
    for (;;) {
        const std::size_t left = n - pos;
        if (std::memcmp(data + pos, "HTTP/", std::min<std::size_t>(left, 5)) != 0)
            return kUnknownLength;
        const char* begin = data + pos;
        const char* end = nullptr;
        for (std::size_t i = 0; i + 3 < left; ++i) {
            if (std::memcmp(begin + i, "\r\n\r\n", 4) == 0) {
                end = begin + i;
                break;
            }
        }
        if (!end)
            return 0;
        const char* space = static_cast<const char*>(std::memchr(begin, ' ', end - begin));
        if (!space || end - space < 4)
            return kUnknownLength;
        const int status = std::atoi(space + 1);
        if (status < 100 || status > 999)
            return kUnknownLength;
        if (status < 200) {
            pos = static_cast<std::size_t>(end - data) + 4; // an interim answer
            if (pos >= n)
                return 0;
            continue;
        }
        long long length = -1;
        for (const char* line = begin; line < end;) {
            const char* eol = static_cast<const char*>(std::memchr(line, '\r', end - line));
            if (!eol)
                eol = end;
            const std::size_t len = static_cast<std::size_t>(eol - line);
            if (StartsWithNoCase(line, len, "transfer-encoding:"))
                return kUnknownLength;
            if (StartsWithNoCase(line, len, "content-length:")) {
                std::string value(line + 15, len - 15);
                char* stop = nullptr;
                length = std::strtoll(value.c_str(), &stop, 10);
                while (stop && (*stop == ' ' || *stop == '\t'))
                    ++stop;
                if (!stop || *stop != '\0' || length < 0)
                    return kUnknownLength;
            }
            line = eol + 2;
        }
        if (length < 0)
            return kUnknownLength;
        return static_cast<std::size_t>(end - data) + 4 + static_cast<std::size_t>(length);
    }
}

ipp_t* DoRequestWhole(http_t* http, ipp_t* request, const char* resource,
                      Clock::time_point deadline, bool* pNoAnswer)
{
    *pNoAnswer = false;
    if (!http || !request || httpIsEncrypted(http))
        return cupsDoRequest(http, request, resource);
    // A copy for libcups' own round (credentials asked for, an upgrade to
    // encryption, a connection to make again): then it does everything.
    ipp_t* again = ippNew();
    ippSetOperation(again, static_cast<ipp_op_t>(ippGetOperation(request)));
    ippSetRequestId(again, ippGetRequestId(request));
    ippCopyAttributes(again, request, 1, nullptr, nullptr);

    // As libcups does before each request: a local certificate from before
    // is stale.
    if (const char* auth = httpGetAuthString(http); auth && std::strncmp(auth, "Local ", 6) == 0)
        httpSetAuthString(http, nullptr, nullptr);
    if (!SendWithoutInterimAnswer(http, request, resource)) {
        // Not sent, or cut short: libcups starts it again from the beginning
        // (on a new connection where this one is half way through).
        ippDelete(request);
        return cupsDoRequest(http, again, resource);
    }
    ippDelete(request);
    AwaitWholeAnswer(http, deadline);
    ipp_t* response = cupsGetResponse(http, resource);
    const http_status_t status = httpGetStatus(http);
    if (response ||
        (status != HTTP_STATUS_UNAUTHORIZED && status != HTTP_STATUS_UPGRADE_REQUIRED)) {
        // An HTTP error status libcups has told already; no status at all
        // it tells only in its own round.
        *pNoAnswer = !response && status < HTTP_STATUS_CONTINUE;
        ippDelete(again);
        return response;
    }
    // Credentials were asked for, or encryption: libcups goes on from here
    // as it would have in a round of its own.
    return cupsDoRequest(http, again, resource);
}

} // namespace presslet::spooler::ipp
