#include "ui/jobs/JobRows.h"

#include <algorithm>

CJob* CJobRows::at(size_t row) const
{
    const Block& b = *m_blocks[BlockOfRow(row)];
    return b.jobs[row - b.start];
}

long CJobRows::find(const CJob* pJob) const
{
    const auto it = m_where.find(pJob);
    if (it == m_where.end())
        return -1;
    Refresh();
    const Block& b = *it->second;
    const auto pos = std::find(b.jobs.begin(), b.jobs.end(), pJob);
    return static_cast<long>(b.start + static_cast<size_t>(pos - b.jobs.begin()));
}

void CJobRows::clear()
{
    m_blocks.clear();
    m_where.clear();
    m_nCount = 0;
    m_nStaleFrom = 0;
}

void CJobRows::assign(const std::vector<CJob*>& jobs)
{
    clear();
    m_where.reserve(jobs.size());
    for (size_t i = 0; i < jobs.size(); i += kBlock) {
        auto b = std::make_unique<Block>();
        const size_t end = std::min(jobs.size(), i + kBlock);
        b->jobs.reserve(kBlock);
        b->jobs.assign(jobs.begin() + static_cast<long>(i), jobs.begin() + static_cast<long>(end));
        b->start = i;
        for (CJob* p : b->jobs)
            m_where[p] = b.get();
        m_blocks.push_back(std::move(b));
    }
    m_nCount = jobs.size();
    m_nStaleFrom = m_blocks.size();
}

std::vector<CJob*> CJobRows::all() const
{
    std::vector<CJob*> out;
    out.reserve(m_nCount);
    for (const auto& b : m_blocks)
        out.insert(out.end(), b->jobs.begin(), b->jobs.end());
    return out;
}

void CJobRows::insert(size_t row, CJob* pJob)
{
    if (m_blocks.empty()) {
        auto b = std::make_unique<Block>();
        b->jobs.reserve(kBlock);
        m_blocks.push_back(std::move(b));
        m_nStaleFrom = 0;
    }
    size_t ordinal;
    size_t pos;
    if (row >= m_nCount) {
        ordinal = m_blocks.size() - 1;
        pos = m_blocks[ordinal]->jobs.size();
    } else {
        ordinal = BlockOfRow(row);
        pos = row - m_blocks[ordinal]->start;
    }
    Block& b = *m_blocks[ordinal];
    b.jobs.insert(b.jobs.begin() + static_cast<long>(pos), pJob);
    m_where[pJob] = &b;
    ++m_nCount;
    Stale(ordinal + 1);
    if (b.jobs.size() > 2 * kBlock)
        Split(ordinal);
}

void CJobRows::erase(size_t row)
{
    const size_t ordinal = BlockOfRow(row);
    Block& b = *m_blocks[ordinal];
    const auto it = b.jobs.begin() + static_cast<long>(row - b.start);
    m_where.erase(*it);
    b.jobs.erase(it);
    --m_nCount;
    Stale(ordinal + 1);
    if (b.jobs.empty()) {
        m_blocks.erase(m_blocks.begin() + static_cast<long>(ordinal));
        Stale(ordinal);
    } else {
        MergeIfSmall(ordinal);
    }
}

size_t CJobRows::HeapBytes() const
{
    size_t n = m_blocks.capacity() * sizeof(void*);
    for (const auto& b : m_blocks)
        n += sizeof(Block) + b->jobs.capacity() * sizeof(CJob*);
    // One node per job (next pointer and the pair) and one bucket pointer
    // per bucket, as the standard library lays them out.
    n += m_where.size() * (sizeof(void*) + sizeof(std::pair<const CJob*, Block*>));
    n += m_where.bucket_count() * sizeof(void*);
    return n;
}

void CJobRows::Refresh() const
{
    if (m_nStaleFrom >= m_blocks.size())
        return;
    size_t start = 0;
    if (m_nStaleFrom > 0) {
        const Block& prev = *m_blocks[m_nStaleFrom - 1];
        start = prev.start + prev.jobs.size();
    }
    for (size_t i = m_nStaleFrom; i < m_blocks.size(); ++i) {
        m_blocks[i]->start = start;
        start += m_blocks[i]->jobs.size();
    }
    m_nStaleFrom = m_blocks.size();
}

size_t CJobRows::BlockOfRow(size_t row) const
{
    Refresh();
    const auto it =
        std::upper_bound(m_blocks.begin(), m_blocks.end(), row,
                         [](size_t r, const std::unique_ptr<Block>& b) { return r < b->start; });
    return static_cast<size_t>(it - m_blocks.begin()) - 1;
}

void CJobRows::Split(size_t ordinal)
{
    Block& b = *m_blocks[ordinal];
    auto tail = std::make_unique<Block>();
    const long half = static_cast<long>(b.jobs.size() / 2);
    tail->jobs.reserve(kBlock * 2);
    tail->jobs.assign(b.jobs.begin() + half, b.jobs.end());
    b.jobs.erase(b.jobs.begin() + half, b.jobs.end());
    for (CJob* p : tail->jobs)
        m_where[p] = tail.get();
    m_blocks.insert(m_blocks.begin() + static_cast<long>(ordinal) + 1, std::move(tail));
    Stale(ordinal + 1);
}

void CJobRows::MergeIfSmall(size_t ordinal)
{
    if (m_blocks[ordinal]->jobs.size() >= kBlock / 4 || m_blocks.size() < 2)
        return;
    // Into the previous block when there is one, else take the next one in.
    const size_t into = ordinal > 0 ? ordinal - 1 : ordinal;
    Block& a = *m_blocks[into];
    Block& b = *m_blocks[into + 1];
    if (a.jobs.size() + b.jobs.size() > 2 * kBlock)
        return;
    for (CJob* p : b.jobs)
        m_where[p] = &a;
    a.jobs.insert(a.jobs.end(), b.jobs.begin(), b.jobs.end());
    m_blocks.erase(m_blocks.begin() + static_cast<long>(into) + 1);
    Stale(into + 1);
}

void CJobRows::Stale(size_t ordinal) const
{
    m_nStaleFrom = std::min(m_nStaleFrom, ordinal);
}
