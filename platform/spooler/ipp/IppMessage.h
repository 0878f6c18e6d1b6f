// SPDX-License-Identifier: Apache-2.0
// One owner for every IPP message of the backend: requests until they are
// sent, responses until they are read.
#pragma once

#include <cups/cups.h>

#include <memory>

namespace presslet::spooler::ipp {

struct IppDeleter {
    void operator()(ipp_t* p) const { ippDelete(p); }
};
using CIppMessage = std::unique_ptr<ipp_t, IppDeleter>;

inline void AddRequested(ipp_t* req, const char* const* names, int count)
{
    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count, nullptr,
                  names);
}

} // namespace presslet::spooler::ipp
