// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppWire.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/types.h>

#include <strings.h>

namespace presslet::spooler::ipp {

namespace {

// What libcups would have made its last error of an HTTP refusal.
int StatusOfRefusal(http_status_t status)
{
    switch (status) {
    case HTTP_STATUS_NOT_FOUND:
        return IPP_STATUS_ERROR_NOT_FOUND;
    case HTTP_STATUS_UNAUTHORIZED:
        return IPP_STATUS_ERROR_NOT_AUTHENTICATED;
    case HTTP_STATUS_FORBIDDEN:
        return IPP_STATUS_ERROR_FORBIDDEN;
    case HTTP_STATUS_BAD_REQUEST:
        return IPP_STATUS_ERROR_BAD_REQUEST;
    case HTTP_STATUS_REQUEST_TOO_LARGE:
        return IPP_STATUS_ERROR_REQUEST_VALUE;
    case HTTP_STATUS_NOT_IMPLEMENTED:
        return IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED;
    case HTTP_STATUS_NOT_SUPPORTED:
        return IPP_STATUS_ERROR_VERSION_NOT_SUPPORTED;
    case HTTP_STATUS_UPGRADE_REQUIRED:
        return IPP_STATUS_ERROR_CUPS_UPGRADE_REQUIRED;
    case HTTP_STATUS_CUPS_PKI_ERROR:
        return IPP_STATUS_ERROR_CUPS_PKI;
    default:
        return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    }
}

// More than any answer of a server this side reads (a page of a thousand
// jobs is about 430 KB, 5 000 printers about 3 MB): what goes on past it is
// no answer to keep in memory.
constexpr std::size_t kMostAnswer = 64u << 20;

struct MemorySource {
    const char* p;
    std::size_t left;
};

ssize_t ReadMemory(void* src, ipp_uchar_t* buffer, size_t length)
{
    auto* m = static_cast<MemorySource*>(src);
    const std::size_t n = std::min(length, m->left);
    std::memcpy(buffer, m->p, n);
    m->p += n;
    m->left -= n;
    return static_cast<ssize_t>(n);
}

// The body of a successful HTTP answer read here, in large pieces (libcups
// reads it a field at a time, a poll and a recv for each once its small
// buffer is empty), then decoded from memory.
ipp_t* ReadBody(http_t* http, WireAnswer& a)
{
    a.bOwnRead = true;
    a.nStatus = IPP_STATUS_ERROR_INTERNAL;
    std::string body;
    static thread_local char piece[65536];
    for (;;) {
        const ssize_t n = httpRead2(http, piece, sizeof piece);
        if (n > 0 && body.size() + static_cast<std::size_t>(n) > kMostAnswer) {
            httpFlush(http);
            a.bUnreadable = true;
            return nullptr;
        }
        if (n > 0)
            body.append(piece, static_cast<std::size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR && errno != EAGAIN)
            break;
    }
    ipp_t* response = ippNew();
    MemorySource src{body.data(), body.size()};
    ipp_state_t state;
    while ((state = ippReadIO(&src, ReadMemory, 1, nullptr, response)) != IPP_STATE_DATA)
        if (state == IPP_STATE_ERROR)
            break;
    // Cut short (silence ended it, or the server closed), or not IPP.
    if (state != IPP_STATE_DATA || httpGetState(http) != HTTP_STATE_WAITING) {
        httpFlush(http);
        ippDelete(response);
        a.bUnreadable = true;
        return nullptr;
    }
    a.nStatus = ippGetStatusCode(response);
    ipp_attribute_t* words = ippFindAttribute(response, "status-message", IPP_TAG_TEXT);
    const char* text = words ? ippGetString(words, 0, nullptr) : nullptr;
    a.sMessage = text ? text : ippErrorString(static_cast<ipp_status_t>(a.nStatus));
    return response;
}

// Sends the request as libcups would, but without "Expect: 100-continue":
// libcups' own send waits after the body for the interim answer, a wait and
// a read per request, and may read the final answer's headers with it,
// which leaves that answer to libcups' own reads. False where libcups must do it (a connection to
// make again, credentials it makes anew for each request); nothing was sent then.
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

ipp_t* DoRequestWhole(http_t* http, ipp_t* request, const char* resource, WireAnswer& a)
{
    a = WireAnswer();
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
    // As libcups takes an answer, but for the body of a successful one.
    http_status_t status;
    do {
        status = httpUpdate(http);
    } while (status == HTTP_STATUS_CONTINUE);
    if (status == HTTP_STATUS_OK) {
        ippDelete(again);
        return ReadBody(http, a);
    }
    if (status < HTTP_STATUS_CONTINUE) {
        a.bNoAnswer = true;
        ippDelete(again);
        return nullptr;
    }
    httpFlush(http);
    // Credentials were asked for, or encryption: libcups goes on from here
    // as it would have in a round of its own.
    bool round = false;
    if (status == HTTP_STATUS_UNAUTHORIZED) {
        round = cupsDoAuthentication(http, "POST", resource) == 0;
        if (round)
            httpReconnect2(http, 30000, nullptr);
    } else if (status == HTTP_STATUS_UPGRADE_REQUIRED) {
        round = true;
        if (httpReconnect2(http, 30000, nullptr) == 0)
            httpEncryption(http, HTTP_ENCRYPTION_REQUIRED);
    }
    if (round)
        return cupsDoRequest(http, again, resource);
    ippDelete(again);
    a.bOwnRead = true;
    a.nStatus = StatusOfRefusal(status);
    a.sMessage = httpStatus(status);
    return nullptr;
}

} // namespace presslet::spooler::ipp
