// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppWatchers.h"

#include "platform/win32/NotifyChannel.h"

namespace presslet::spooler::ipp {

// Keeps a locked table of watches per queue, with a running count equal to the sum of the lists'
// lengths. Lookups hand out copies, so channels can be posted to without the mutex. The same
// channel added twice is held and counted twice.
void CIppWatchers::Add(const std::string& queueKey, Watch w)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_byQueue[queueKey].push_back(std::move(w));
    ++m_nCount;
}

// Takes out the first watch with this channel, so a channel added twice needs two calls. A list
// left empty goes with its key.
bool CIppWatchers::Remove(const std::string& queueKey,
                          const std::shared_ptr<CNotifyChannel>& channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_byQueue.find(queueKey);
    if (it == m_byQueue.end())
        return false;
    auto& v = it->second;
    for (auto w = v.begin(); w != v.end(); ++w) {
        if (w->channel == channel) {
            v.erase(w);
            --m_nCount;
            break;
        }
    }
    if (v.empty())
        m_byQueue.erase(it);
    return true;
}

std::size_t CIppWatchers::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nCount;
}

std::vector<CIppWatchers::Watch> CIppWatchers::Of(const std::string& queueKey) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_byQueue.find(queueKey);
    return it == m_byQueue.end() ? std::vector<Watch>() : it->second;
}

std::vector<std::pair<std::string, CIppWatchers::Watch>> CIppWatchers::All() const
{
    std::vector<std::pair<std::string, Watch>> all;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [key, v] : m_byQueue)
        for (const Watch& w : v)
            all.emplace_back(key, w);
    return all;
}

// Asks the channels while the mutex is held; it is not recursive, so WantsType must not call back
// into this object.
bool CIppWatchers::Wants(const std::string& queueKey, WORD type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_byQueue.find(queueKey);
    if (it == m_byQueue.end())
        return false;
    for (const Watch& w : it->second)
        if (w.channel->WantsType(type))
            return true;
    return false;
}

void CIppWatchers::PostDiscardedAll() const
{
    // Walks a copy, so the mutex is free while channels are posted to.
    for (const auto& [key, w] : All())
        w.channel->PostDiscarded();
}

std::map<std::string, std::vector<CIppWatchers::Watch>> CIppWatchers::TakeAll()
{
    std::map<std::string, std::vector<Watch>> all;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The swap empties the table, so the count must drop to zero under the same lock.
    all.swap(m_byQueue);
    m_nCount = 0;
    return all;
}

} // namespace presslet::spooler::ipp
