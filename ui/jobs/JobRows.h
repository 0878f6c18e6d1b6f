// SPDX-License-Identifier: Apache-2.0
// The rows of the job list: an ordered sequence of job pointers in blocks
// of a few hundred, with an index from job to block. Finding a job's row,
// removing it and inserting in the middle cost a block's worth of work, not
// the whole list's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CJob;

class CJobRows
{
public:
    CJobRows() = default;
    CJobRows(const CJobRows&) = delete;
    CJobRows& operator=(const CJobRows&) = delete;

    size_t size() const { return m_nCount; }
    bool empty() const { return m_nCount == 0; }
    // row must be below size().
    CJob* at(size_t row) const;
    // The row of the job, or -1.
    long find(const CJob* pJob) const;
    bool contains(const CJob* pJob) const { return m_where.Find(pJob) != nullptr; }

    void clear();
    // Replaces every row, in this order.
    void assign(const std::vector<CJob*>& jobs);
    std::vector<CJob*> all() const;
    void push_back(CJob* pJob) { insert(m_nCount, pJob); }
    // row at most size(). The job must not be in the rows yet.
    void insert(size_t row, CJob* pJob);
    void erase(size_t row);

    // The first row whose job sorts after pJob (less(a, b): a before b).
    template <class Less> size_t upper_bound(CJob* pJob, Less less) const;

    // Heap bytes held for the rows (blocks, index), for the benchmark.
    size_t HeapBytes() const;

private:
    struct Block {
        std::vector<CJob*> jobs;
        size_t start = 0; // row of jobs[0]; valid below m_nStaleFrom
    };
    static constexpr size_t kBlock = 256;

    // Brings the start rows up to date.
    void Refresh() const;
    size_t BlockOfRow(size_t row) const;
    void Split(size_t ordinal);
    void MergeIfSmall(size_t ordinal);
    void Stale(size_t ordinal) const;

    // Job to block: open addressing with linear probing, two words a slot
    // and no node per job.
    class CIndex
    {
    public:
        Block* Find(const CJob* pKey) const;
        void Set(const CJob* pKey, Block* pValue);
        void Erase(const CJob* pKey);
        void Clear();
        void Reserve(size_t n);
        size_t Size() const { return m_nUsed; }
        size_t HeapBytes() const { return m_slots.capacity() * sizeof(Slot); }

    private:
        struct Slot {
            const CJob* key = nullptr;
            Block* value = nullptr;
        };
        size_t Home(const CJob* pKey) const;
        void Grow(size_t nSlots);

        std::vector<Slot> m_slots;
        size_t m_nUsed = 0;
    };

    std::vector<std::unique_ptr<Block>> m_blocks;
    CIndex m_where;
    size_t m_nCount = 0;
    mutable size_t m_nStaleFrom = 0;
};

template <class Less> size_t CJobRows::upper_bound(CJob* pJob, Less less) const
{
    if (m_blocks.empty())
        return 0;
    Refresh();
    // The last block whose first job does not sort after pJob holds the
    // place (or the first block, when every block starts after it).
    size_t lo = 0, hi = m_blocks.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (less(pJob, m_blocks[mid]->jobs.front()))
            hi = mid;
        else
            lo = mid + 1;
    }
    const size_t b = lo == 0 ? 0 : lo - 1;
    const Block& block = *m_blocks[b];
    size_t l = 0, h = block.jobs.size();
    while (l < h) {
        const size_t mid = (l + h) / 2;
        if (less(pJob, block.jobs[mid]))
            h = mid;
        else
            l = mid + 1;
    }
    return block.start + l;
}
