// SPDX-License-Identifier: Apache-2.0
// Which notification channels watch which queue of one server.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::ipp {

// The channels watching each queue. Any thread: callers add and remove
// watches while the server's thread posts to them.
class CIppWatchers
{
public:
    struct Watch {
        std::string openName; // the name the printer was opened by
        std::shared_ptr<CNotifyChannel> channel;
    };

    void Add(const std::string& queueKey, Watch w);
    // Whether queueKey had watches (the channel among them or not).
    bool Remove(const std::string& queueKey, const std::shared_ptr<CNotifyChannel>& channel);
    std::size_t Count() const;
    std::vector<Watch> Of(const std::string& queueKey) const;
    std::vector<std::pair<std::string, Watch>> All() const;
    bool Wants(const std::string& queueKey, WORD type) const;
    void PostDiscardedAll() const;
    // Lets go of every watch; the caller drops them outside the lock
    // (channels hold printers that hold the server).
    std::map<std::string, std::vector<Watch>> TakeAll();

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<Watch>> m_byQueue; // by lower-case queue name
    std::size_t m_nCount = 0;
};

} // namespace presslet::spooler::ipp
