// SPDX-License-Identifier: Apache-2.0
#include "ui/jobs/JobRows.h"

#include <algorithm>

CJob* CJobRows::at(size_t row) const
{
    // BlockOfRow brings the start rows up to date, so b.start can be subtracted here: with starts
    // 0, 256 and 512, row 300 is jobs[44] of the second block.
    const Block& b = *m_blocks[BlockOfRow(row)];
    return b.jobs[row - b.start];
}

long CJobRows::find(const CJob* pJob) const
{
    const Block* pBlock = m_where.Find(pJob);
    if (pBlock == nullptr)
        return -1;
    // Earlier inserts and erases may have left b.start behind, so it is renewed before use. The
    // search below then walks one block, at most 512 pointers.
    Refresh();
    const Block& b = *pBlock;
    const auto pos = std::find(b.jobs.begin(), b.jobs.end(), pJob);
    return static_cast<long>(b.start + static_cast<size_t>(pos - b.jobs.begin()));
}

// Frees the blocks and the index; the jobs themselves are not deleted.
void CJobRows::clear()
{
    m_blocks.clear();
    m_where.Clear();
    m_nCount = 0;
    m_nStaleFrom = 0;
}

void CJobRows::assign(const std::vector<CJob*>& jobs)
{
    clear();
    m_where.Reserve(jobs.size());
    // 600 jobs become blocks of 256, 256 and 88 with starts 0, 256 and 512. The starts are written
    // here, so nothing is stale afterwards.
    for (size_t i = 0; i < jobs.size(); i += kBlock) {
        auto b = std::make_unique<Block>();
        const size_t end = std::min(jobs.size(), i + kBlock);
        b->jobs.reserve(kBlock);
        b->jobs.assign(jobs.begin() + static_cast<long>(i), jobs.begin() + static_cast<long>(end));
        b->start = i;
        for (CJob* p : b->jobs)
            m_where.Set(p, b.get());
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
    // An append goes straight to the last block and needs no start rows, so a run of push_back
    // calls does not recompute them.
    if (row >= m_nCount) {
        ordinal = m_blocks.size() - 1;
        pos = m_blocks[ordinal]->jobs.size();
    } else {
        ordinal = BlockOfRow(row);
        pos = row - m_blocks[ordinal]->start;
    }
    Block& b = *m_blocks[ordinal];
    b.jobs.insert(b.jobs.begin() + static_cast<long>(pos), pJob);
    m_where.Set(pJob, &b);
    ++m_nCount;
    // The block's own start stays right; only the blocks after it shift.
    Stale(ordinal + 1);
    if (b.jobs.size() > 2 * kBlock)
        Split(ordinal);
}

void CJobRows::erase(size_t row)
{
    const size_t ordinal = BlockOfRow(row);
    Block& b = *m_blocks[ordinal];
    const auto it = b.jobs.begin() + static_cast<long>(row - b.start);
    // Must come before the erase below, while the iterator still points at this job.
    m_where.Erase(*it);
    b.jobs.erase(it);
    --m_nCount;
    Stale(ordinal + 1);
    // No empty block may stay: upper_bound reads front() of the blocks it probes. Removing one
    // moves the later blocks down an ordinal, so staleness begins at ordinal itself.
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
    return n + m_where.HeapBytes();
}

// Recomputes starts from the first stale block on, as a running sum of block sizes. Deferring this
// lets several changes in a row share one pass; whoever reads a start must call it first.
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

// Finds the first block that starts after row and steps back one. The rows must not be empty: the
// first start is 0, so there is then a block to step back to.
size_t CJobRows::BlockOfRow(size_t row) const
{
    Refresh();
    const auto it =
        std::upper_bound(m_blocks.begin(), m_blocks.end(), row,
                         [](size_t r, const std::unique_ptr<Block>& b) { return r < b->start; });
    return static_cast<size_t>(it - m_blocks.begin()) - 1;
}

// 513 jobs leave 256 here and put 257 in a new block behind. Only the moved jobs need new index
// entries, since blocks are held by pointer and keep their address when m_blocks shifts.
void CJobRows::Split(size_t ordinal)
{
    Block& b = *m_blocks[ordinal];
    auto tail = std::make_unique<Block>();
    const long half = static_cast<long>(b.jobs.size() / 2);
    tail->jobs.reserve(kBlock * 2);
    tail->jobs.assign(b.jobs.begin() + half, b.jobs.end());
    b.jobs.erase(b.jobs.begin() + half, b.jobs.end());
    for (CJob* p : tail->jobs)
        m_where.Set(p, tail.get());
    m_blocks.insert(m_blocks.begin() + static_cast<long>(ordinal) + 1, std::move(tail));
    Stale(ordinal + 1);
}

// Acts on blocks under 64 jobs, and only if the joined block holds at most 512: 63 and 256 merge,
// 63 and 500 stay apart.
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
    // Repoint the index before the block is destroyed below, or it would keep dangling pointers.
    for (CJob* p : b.jobs)
        m_where.Set(p, &a);
    a.jobs.insert(a.jobs.end(), b.jobs.begin(), b.jobs.end());
    m_blocks.erase(m_blocks.begin() + static_cast<long>(into) + 1);
    Stale(into + 1);
}

void CJobRows::Stale(size_t ordinal) const
{
    m_nStaleFrom = std::min(m_nStaleFrom, ordinal);
}

// ---- the index ----

size_t CJobRows::CIndex::Home(const CJob* pKey) const
{
    // Heap addresses share their low bits: mix before masking.
    std::uint64_t x = reinterpret_cast<std::uintptr_t>(pKey);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    // The mask needs a power of two as the table size; Set and Reserve start at 16 and only
    // double.
    return static_cast<size_t>(x) & (m_slots.size() - 1);
}

// A null key marks a free slot and ends the probe. The fill limit in Set guarantees a free slot,
// so the search for an absent job ends.
CJobRows::Block* CJobRows::CIndex::Find(const CJob* pKey) const
{
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = Home(pKey);; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.key == pKey)
            return s.value;
        if (s.key == nullptr)
            return nullptr;
    }
}

void CJobRows::CIndex::Set(const CJob* pKey, Block* pValue)
{
    // At most seven eighths full: probes stay short, slots few.
    if ((m_nUsed + 1) * 8 > m_slots.size() * 7)
        Grow(std::max<size_t>(16, m_slots.size() * 2));
    const size_t mask = m_slots.size() - 1;
    for (size_t i = Home(pKey);; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (s.key == pKey) {
            s.value = pValue;
            return;
        }
        if (s.key == nullptr) {
            s.key = pKey;
            s.value = pValue;
            ++m_nUsed;
            return;
        }
    }
}

// Leaves no deleted marker behind, because Find stops at the first free slot: a plain hole would
// hide the entries probed past it. An absent key changes nothing.
void CJobRows::CIndex::Erase(const CJob* pKey)
{
    if (m_slots.empty())
        return;
    const size_t mask = m_slots.size() - 1;
    size_t i = Home(pKey);
    while (m_slots[i].key != pKey) {
        if (m_slots[i].key == nullptr)
            return;
        i = (i + 1) & mask;
    }
    // Close the gap: later slots of the same run move back when their home
    // is not between the gap and them.
    size_t gap = i;
    for (size_t j = (gap + 1) & mask; m_slots[j].key != nullptr; j = (j + 1) & mask) {
        const size_t home = Home(m_slots[j].key);
        // The second case is a run that wraps round the end. With 16 slots, gap 15 and j 1, an
        // entry with home 0 stays, while one with home 15 moves into the gap.
        const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
        if (!stays) {
            m_slots[gap] = m_slots[j];
            gap = j;
        }
    }
    m_slots[gap] = Slot{};
    --m_nUsed;
}

void CJobRows::CIndex::Clear()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_nUsed = 0;
}

// Sizes the table so that n keys fit without growing: 600 jobs need 1024 slots, as 512 * 7 is
// below 600 * 8.
void CJobRows::CIndex::Reserve(size_t n)
{
    size_t want = 16;
    while (want * 7 < n * 8)
        want *= 2;
    if (want > m_slots.size())
        Grow(want);
}

// A key's home depends on the table size, so every entry is placed anew through Set, which also
// counts m_nUsed up again from zero.
void CJobRows::CIndex::Grow(size_t nSlots)
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(nSlots, Slot{});
    m_nUsed = 0;
    for (const Slot& s : old)
        if (s.key != nullptr)
            Set(s.key, s.value);
}
