// SPDX-License-Identifier: Apache-2.0
#include "settings/Persist.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "settings/WideString.h"

using presslet::settings::CWideString;

namespace {

// Moves the members of an object to and from registry values, driven by a field table that the
// derived class fills in DescribeFields. Save and Load both empty that table, have it described
// again and pass its entries one by one to SaveField or LoadField with the open key. The entries
// hold raw pointers into the object, so table and members must belong to the same live object. The
// two field functions switch on the same type codes, and a new code needs a case in both, because
// their default cases report success without doing anything.
bool IsIntegerWidth(DWORD cb)
{
    return cb == 1 || cb == 2 || cb == 4;
}

// Returns false when the value cannot be written.
bool SaveField(HKEY hKey, const CPersistField& f)
{
    switch (f.nType) {
    case REG_SZ:
    case REG_BINARY:
        return RegSetValueExA(hKey, f.pszName, 0, f.nType, static_cast<const BYTE*>(f.pData),
                              f.cbSize) == static_cast<LONG>(ERROR_SUCCESS);
    // Narrow integers are widened to a 32-bit value: one byte with zeros, two bytes with the sign.
    // A 16-bit -1 is stored as 0xFFFFFFFF, and LoadField cuts that back to 0xFFFF, which is -1
    // again.
    case REG_DWORD: {
        DWORD v = 0;
        if (f.cbSize == 1)
            v = *static_cast<const std::uint8_t*>(f.pData);
        else if (f.cbSize == 2)
            v = static_cast<DWORD>(
                static_cast<std::int32_t>(*static_cast<const std::int16_t*>(f.pData)));
        else if (f.cbSize == 4)
            std::memcpy(&v, f.pData, sizeof v);
        else
            return false;
        return RegSetValueExA(hKey, f.pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                              sizeof v) == static_cast<LONG>(ERROR_SUCCESS);
    }
    case PERSIST_WSTRING: {
        // For a wide string the size only switches saving: 0 skips the write, any other number
        // writes the whole text. LoadField does not look at it.
        if (f.cbSize == 0)
            return true;
        const std::string text = static_cast<const CWideString*>(f.pData)->ToNarrow();
        return RegSetValueExA(hKey, f.pszName, 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(text.data()),
                              static_cast<DWORD>(text.size())) == static_cast<LONG>(ERROR_SUCCESS);
    }
    case PERSIST_TEXT: {
        const std::string& text = *static_cast<const std::string*>(f.pData);
        // An empty text writes nothing, so a value stored earlier stays.
        if (text.empty())
            return true;
        return RegSetValueExA(hKey, f.pszName, 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(text.data()),
                              static_cast<DWORD>(text.size())) == static_cast<LONG>(ERROR_SUCCESS);
    }
    default:
        return true;
    }
}

// Returns false only for an integer field of a width that cannot be stored.
bool LoadField(HKEY hKey, const CPersistField& f)
{
    switch (f.nType) {
    case REG_BINARY: {
        // The size is asked first and the data goes through a buffer, so a failed read leaves the
        // member untouched. A value shorter than the member replaces only its first cb bytes.
        DWORD cb = 0;
        if (RegQueryValueExA(hKey, f.pszName, nullptr, nullptr, nullptr, &cb) !=
                static_cast<LONG>(ERROR_SUCCESS) ||
            cb > f.cbSize)
            return true; // missing, or larger than the member: the member stays
        std::vector<BYTE> buf(cb ? cb : 1);
        if (RegQueryValueExA(hKey, f.pszName, nullptr, nullptr, buf.data(), &cb) ==
            static_cast<LONG>(ERROR_SUCCESS))
            std::memcpy(f.pData, buf.data(), cb);
        return true;
    }
    case REG_DWORD: {
        if (!IsIntegerWidth(f.cbSize))
            return false;
        // An integer that cannot be read becomes 0, whereas binary and text members keep what they
        // hold.
        DWORD v = 0, cb = sizeof v;
        if (RegQueryValueExA(hKey, f.pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb) !=
            static_cast<LONG>(ERROR_SUCCESS))
            v = 0;
        if (f.cbSize == 1) {
            const auto n = static_cast<std::uint8_t>(v);
            std::memcpy(f.pData, &n, 1);
        } else if (f.cbSize == 2) {
            const auto n = static_cast<std::uint16_t>(v);
            std::memcpy(f.pData, &n, 2);
        } else {
            std::memcpy(f.pData, &v, 4);
        }
        return true;
    }
    case PERSIST_WSTRING: {
        auto* member = static_cast<CWideString*>(f.pData);
        DWORD cb = 0;
        std::string text;
        if (RegQueryValueExA(hKey, f.pszName, nullptr, nullptr, nullptr, &cb) ==
                static_cast<LONG>(ERROR_SUCCESS) &&
            cb > 0) {
            std::vector<BYTE> buf(cb);
            if (RegQueryValueExA(hKey, f.pszName, nullptr, nullptr, buf.data(), &cb) ==
                static_cast<LONG>(ERROR_SUCCESS))
                text.assign(reinterpret_cast<const char*>(buf.data()),
                            strnlen(reinterpret_cast<const char*>(buf.data()), cb));
        }
        // Missing, unreadable and empty values all end as null, so an empty string that was not
        // null when saved comes back as null.
        if (text.empty())
            member->SetNull();
        else
            *member = CWideString::FromNarrow(text);
        return true;
    }
    case PERSIST_TEXT: {
        // Read whole: a protected password is far longer than what it hides.
        DWORD cb = 0;
        if (RegQueryValueExA(hKey, f.pszName, nullptr, nullptr, nullptr, &cb) !=
            static_cast<LONG>(ERROR_SUCCESS))
            return true; // missing: the member stays
        // SaveField stores text without a closing zero. The bounded strnlen accepts values with or
        // without one, and cuts at the first zero inside.
        std::vector<char> buf(cb + 1, '\0');
        if (RegQueryValueExA(hKey, f.pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()),
                             &cb) == static_cast<LONG>(ERROR_SUCCESS))
            static_cast<std::string*>(f.pData)->assign(buf.data(), strnlen(buf.data(), cb));
        return true;
    }
    default:
        // REG_SZ character buffers are written but never read back.
        return true;
    }
}

} // namespace

HRESULT CPersistMem::IsDirty()
{
    // S_FALSE is a success code too, so a caller has to compare with S_OK; SUCCEEDED holds for
    // both answers.
    return m_bDirty ? S_OK : S_FALSE;
}

HRESULT CPersistMem::Reserved1(LPVOID)
{
    return E_NOTIMPL;
}

HRESULT CPersistMem::Reserved2(LPVOID, LPVOID)
{
    return E_NOTIMPL;
}

HRESULT CPersistMem::AddField(DWORD nType, void* pData, DWORD cbSize, DWORD nOrdinal,
                              const char* pszName)
{
    // Only the pointers are kept, so the member and the name must outlive the table entry.
    m_fields.push_back(CPersistField{nType, cbSize, pData, nOrdinal, pszName});
    return S_OK;
}

HRESULT CPersistMem::CopyField(void* pDest, DWORD cbBytes, DWORD nIndex)
{
    // nIndex is the position in the order of the AddField calls, not the field's nOrdinal. A null
    // destination passes only with a count of 0.
    if (nIndex >= m_fields.size() || (!pDest && cbBytes != 0))
        return E_INVALIDARG;
    if (cbBytes != 0)
        std::memcpy(pDest, m_fields[nIndex].pData, cbBytes);
    return S_OK;
}

HRESULT CPersistMem::ClearFields()
{
    m_fields.clear();
    return S_OK;
}

std::string CPersistReg::JoinKeyPath(LPCSTR pszSubKey) const
{
    std::string path = m_sKeyPath;
    if (pszSubKey) {
        // One backslash is put between the parts when neither brings its own: "A" and "B" give
        // "A\B". An empty base path gets none, and a null sub-key means the base path itself.
        if (!path.empty() && path.back() != '\\' && pszSubKey[0] != '\\')
            path += '\\';
        path += pszSubKey;
    }
    return path;
}

HRESULT CPersistReg::Save(LPCSTR pszSubKey, BOOL bClearDirty)
{
    const std::string path = JoinKeyPath(pszSubKey);
    ClearFields();
    DescribeFields();
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(m_hRoot, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &hKey, nullptr) == static_cast<LONG>(ERROR_SUCCESS)) {
        for (const CPersistField& f : m_fields) {
            // The first field that fails ends the save: values already written stay, and the dirty
            // flag is not cleared.
            if (!SaveField(hKey, f)) {
                RegCloseKey(hKey);
                return E_UNEXPECTED;
            }
        }
        RegCloseKey(hKey);
    }
    if (bClearDirty)
        m_bDirty = FALSE;
    return S_OK;
}

HRESULT CPersistReg::Load(LPCSTR pszSubKey)
{
    const std::string path = JoinKeyPath(pszSubKey);
    ClearFields();
    DescribeFields();
    HKEY hKey = nullptr;
    // A key that cannot be opened, as before the first save, leaves members and dirty flag as they
    // were.
    if (RegOpenKeyExA(m_hRoot, path.c_str(), 0, KEY_READ, &hKey) !=
        static_cast<LONG>(ERROR_SUCCESS))
        return S_FALSE;
    for (const CPersistField& f : m_fields) {
        if (!LoadField(hKey, f)) {
            RegCloseKey(hKey);
            return E_UNEXPECTED;
        }
    }
    RegCloseKey(hKey);
    m_bDirty = FALSE;
    return S_OK;
}

HRESULT CPersistReg::SetRoot(HKEY hRoot, LPCSTR pszPath)
{
    m_hRoot = hRoot;
    // The path is taken only while none is set, so a path given to the constructor or SetKeyPath
    // wins; the root is replaced on each call.
    if (m_sKeyPath.empty() && pszPath)
        m_sKeyPath = pszPath;
    return S_OK;
}

HRESULT CPersistReg::SetKeyPath(LPCSTR pszPath)
{
    m_sKeyPath = pszPath ? pszPath : "";
    return S_OK;
}

HRESULT CPersistReg::GetKeyPath(std::string& sPath)
{
    sPath = m_sKeyPath;
    return S_OK;
}
