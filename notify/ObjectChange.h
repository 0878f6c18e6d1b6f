// SPDX-License-Identifier: Apache-2.0
// One change record: what happened to which object, with two parameters
// whose meaning depends on the kind.
#pragma once

#include <memory>

#include "platform/win32/Win32Types.h"

constexpr DWORD CHANGE_ADDED = 1;
constexpr DWORD CHANGE_MODIFIED = 2;
constexpr DWORD CHANGE_ERASED = 4;
constexpr DWORD CHANGE_CLEARED = 8;

template <class T> class CObjectChange
{
public:
    CObjectChange() = default;
    CObjectChange(T* pItem, DWORD dwChange, DWORD dwParam1, DWORD dwParam2)
        : m_dwChange(dwChange), m_pItem(pItem), m_dwParam1(dwParam1), m_dwParam2(dwParam2)
    {
    }

    DWORD m_dwChange = 0;
    T* m_pItem = nullptr;
    DWORD m_dwParam1 = 0;
    DWORD m_dwParam2 = 0;

    // For an erased item that its log gave up: one share of the item per
    // queued record; the last record to leave its queue destroys the item.
    // Records handed out of a queue never carry it.
    std::shared_ptr<T> m_pShare;
};
