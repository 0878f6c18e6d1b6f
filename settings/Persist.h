// SPDX-License-Identifier: Apache-2.0
// Registry persistence: an object lists its persistent members once as a
// field table, and the base writes and reads them under one registry key.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Registry.h"
#include "platform/win32/Win32Types.h"

// Value type codes of a field besides the registry's own (REG_SZ, REG_BINARY,
// REG_DWORD).
constexpr DWORD PERSIST_WSTRING = 100; // presslet::settings::CWideString
constexpr DWORD PERSIST_TEXT = 101;    // std::string

struct CPersistField {
    DWORD nType;
    DWORD cbSize;
    void* pData;
    DWORD nOrdinal;
    const char* pszName;
};

class CPersistMem
{
public:
    CPersistMem() = default;
    // A copy describes its own members: the table is not carried over.
    CPersistMem(const CPersistMem& other) : m_bDirty(other.m_bDirty) {}
    CPersistMem& operator=(const CPersistMem& other)
    {
        m_bDirty = other.m_bDirty;
        return *this;
    }

    virtual HRESULT IsDirty();
    virtual HRESULT Save(LPCSTR pszSubKey, BOOL bClearDirty) = 0;
    virtual HRESULT Load(LPCSTR pszSubKey) = 0;
    virtual HRESULT Reserved1(LPVOID);
    virtual HRESULT Reserved2(LPVOID, LPVOID);
    virtual HRESULT AddField(DWORD nType, void* pData, DWORD cbSize, DWORD nOrdinal,
                             const char* pszName);
    virtual HRESULT CopyField(void* pDest, DWORD cbBytes, DWORD nIndex);
    virtual HRESULT ClearFields();
    virtual HRESULT DescribeFields() = 0;

    const std::vector<CPersistField>& Fields() const { return m_fields; }

protected:
    // Not deleted through this base; a derived class that needs a virtual
    // destructor declares it after these slots.
    ~CPersistMem() = default;

    std::vector<CPersistField> m_fields;
    BOOL m_bDirty = FALSE;
};

class CPersistReg : public CPersistMem
{
public:
    CPersistReg() = default;
    explicit CPersistReg(const std::string& sKeyPath) : m_sKeyPath(sKeyPath) {}
    CPersistReg(const CPersistReg&) = default;
    CPersistReg& operator=(const CPersistReg&) = default;

    HRESULT Save(LPCSTR pszSubKey, BOOL bClearDirty) override;
    HRESULT Load(LPCSTR pszSubKey) override;
    virtual HRESULT SetRoot(HKEY hRoot, LPCSTR pszPath);
    virtual HRESULT SetKeyPath(LPCSTR pszPath);
    virtual HRESULT GetKeyPath(std::string& sPath);

    // The key path of an operation on a sub-key (none for the base key).
    std::string JoinKeyPath(LPCSTR pszSubKey) const;

protected:
    ~CPersistReg() = default;

    std::string m_sKeyPath;
    HKEY m_hRoot = HKEY_LOCAL_MACHINE;
};
