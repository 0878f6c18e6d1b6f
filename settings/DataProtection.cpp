// SPDX-License-Identifier: Apache-2.0
#include "settings/DataProtection.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/win32/AtomicFile.h"
#include "platform/win32/Registry.h"

namespace presslet::settings {

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Fills all n bytes or fails. A read may return less than asked, so 32 bytes may come as 20 and
// then 12. A signal only repeats the read; an early end of file is a failure.
bool ReadAll(int fd, unsigned char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// The outcome decides what GetKey may do: kMissing lets it make a key, kDamaged lets it move the
// file aside first, and kUntrusted makes it give up while the file stays that way.
enum class KeyFile { kRead, kMissing, kUntrusted, kDamaged };

// Reads the key file; refuses one that others may read or that is not ours.
KeyFile ReadKeyFile(const std::string& path, Key& key)
{
    // With O_NOFOLLOW a symbolic link in the file's place fails to open and counts as kUntrusted.
    // Only a file that does not exist counts as kMissing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? KeyFile::kMissing : KeyFile::kUntrusted;
    struct stat st {
    };
    KeyFile result = KeyFile::kRead;
    // Checks the opened file and not the path, so they hold for the very bytes read below. Mode
    // 0640 is refused, as 0640 & 077 leaves 040; 0600 passes. Owner and mode come before the size,
    // so a file open to others is never reported as kDamaged.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        result = KeyFile::kUntrusted;
    else if (st.st_size != static_cast<off_t>(key.size()) || !ReadAll(fd, key.data(), key.size()))
        result = KeyFile::kDamaged;
    ::close(fd);
    return result;
}

bool ReadKey(const std::string& path, Key& key)
{
    return ReadKeyFile(path, key) == KeyFile::kRead;
}

// Makes the key in a private temporary file and links it into place, so that
// a second process never reads half a key; the first one to link wins.
bool MakeKey(const std::string& path, Key& key)
{
    std::string fresh(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(fresh.data(), fresh.size());
    presslet::win32::AtomicWriteOptions how;
    // ReadKeyFile refuses any mode with group or other bits, so a wider one would make the new key
    // unreadable on the next start.
    how.mode = 0600;
    how.bKeepMode = false;
    // An existing key file is never overwritten; the write fails instead.
    how.bNoReplace = true;
    const bool ok = presslet::win32::WriteFileAtomically(path, fresh, how) == 0;
    if (ok)
        std::copy(fresh.begin(), fresh.end(), key.begin());
    sodium_memzero(fresh.data(), fresh.size());
    // When the write failed, another process may have put its key there first, and that one is
    // then used. The result is false only if no good key file is there either.
    return ok || ReadKey(path, key);
}

// A keyed digest of a fixed text, kept in the machine store beside the
// passwords: it tells the key they were protected with from any other 32
// bytes, and shows nothing of the key itself.
using KeyCheck = std::array<unsigned char, 16>;
constexpr const char* kCheckKey = "Data Protection";
constexpr const char* kCheckValue = "KeyCheck";

KeyCheck CheckOf(const Key& key)
{
    // Text and digest length are part of the stored format. After a change to either, the check no
    // longer matches, and GetKey would set aside a good key or quietly record a new check.
    static const char kText[] = "presslet key check";
    KeyCheck check{};
    crypto_generichash(check.data(), check.size(), reinterpret_cast<const unsigned char*>(kText),
                       sizeof kText - 1, key.data(), key.size());
    return check;
}

// kNone lets GetKey write a check, kOther means the stored one belongs to a different key, and
// kUnknown means the store could not be read, which is no reason to replace a key.
enum class StoredCheck { kSame, kNone, kOther, kUnknown };

StoredCheck CompareStoredCheck(const Key& key)
{
    HKEY h = nullptr;
    const LONG e = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCheckKey, 0, KEY_READ, &h);
    if (e == static_cast<LONG>(ERROR_FILE_NOT_FOUND))
        return StoredCheck::kNone;
    if (e != static_cast<LONG>(ERROR_SUCCESS))
        return StoredCheck::kUnknown;
    KeyCheck stored{};
    // cb goes in as the room in the buffer and comes back as the size of the value. A longer value
    // gives ERROR_MORE_DATA and is treated below as no check.
    DWORD type = 0, cb = static_cast<DWORD>(stored.size());
    const LONG q = RegQueryValueExA(h, kCheckValue, nullptr, &type, stored.data(), &cb);
    RegCloseKey(h);
    if (q == static_cast<LONG>(ERROR_SUCCESS) && type == REG_BINARY && cb == stored.size())
        return stored == CheckOf(key) ? StoredCheck::kSame : StoredCheck::kOther;
    // A check value of another shape is no judgement on the key: made again.
    return q == static_cast<LONG>(ERROR_SUCCESS) || q == static_cast<LONG>(ERROR_FILE_NOT_FOUND) ||
                   q == static_cast<LONG>(ERROR_MORE_DATA)
               ? StoredCheck::kNone
               : StoredCheck::kUnknown;
}

// Returns nothing, as the key can be used without its check. If the write fails, a later process
// meets the old state and tries again.
void StoreCheck(const Key& key)
{
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kCheckKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &h, nullptr) != static_cast<LONG>(ERROR_SUCCESS))
        return;
    const KeyCheck check = CheckOf(key);
    RegSetValueExA(h, kCheckValue, 0, REG_BINARY, check.data(), static_cast<DWORD>(check.size()));
    RegCloseKey(h);
}

// Guards Keys() and is held through all of GetKey's file work, so two threads cannot both replace
// the key.
std::mutex g_lock;
std::map<std::string, Key>& Keys()
{
    // Never deleted, so it can still be used while other statics are being destroyed.
    static auto* keys = new std::map<std::string, Key>;
    return *keys;
}

// Gives the key for the current path: from memory, from the file, or newly made. A key from file
// or newly made is then compared with the check in the machine store, which shows whether the
// remembered passwords belong to it.
bool GetKey(Key& key)
{
    // A repeated sodium_init returns 1, so only a negative value is a failure.
    if (sodium_init() < 0)
        return false;
    const std::string path = ProtectionKeyPath();
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Keys().find(path);
    if (it != Keys().end()) {
        key = it->second;
        return true;
    }
    // Keeps the first finding, since key may come from a new file by the time the check is
    // compared. The kOther case needs it to tell an old key from a fresh one.
    const KeyFile found = ReadKeyFile(path, key);
    if (found != KeyFile::kRead && !MakeKey(path, key)) {
        // A key file of the wrong size: without moving it no new key could
        // ever be made, and no credential would be remembered again. One
        // that others could read stays refused as it is.
        if (ReadKeyFile(path, key) != KeyFile::kDamaged)
            return false;
        const std::string aside = presslet::win32::MoveDamagedFileAside(path);
        if (aside.empty()) {
            presslet::win32::ReportStorageProblem(
                "the key file " + path +
                " is damaged and could not be replaced; credentials are not remembered");
            return false;
        }
        presslet::win32::ReportStorageProblem(
            "the key file " + path + " was damaged; it is kept as " + aside +
            " and a new key is made (remembered passwords will be asked for again)");
        if (!MakeKey(path, key))
            return false;
    }
    switch (CompareStoredCheck(key)) {
    case StoredCheck::kSame:
    case StoredCheck::kUnknown:
        break;
    case StoredCheck::kNone:
        // Nothing was recorded yet, as on first use, so this key becomes the reference and no
        // problem is reported.
        StoreCheck(key);
        break;
    case StoredCheck::kOther:
        // Only a key read from the file is set aside here. After kMissing the new key exists
        // already and only the report is due; after kDamaged that was reported above.
        if (found == KeyFile::kRead) {
            // The right size, but not the key the stored passwords were
            // protected with: every one of them would fail without a word.
            const std::string aside = presslet::win32::MoveDamagedFileAside(path);
            if (aside.empty()) {
                presslet::win32::ReportStorageProblem(
                    "the key file " + path +
                    " is damaged and could not be replaced; credentials are not remembered");
                return false;
            }
            presslet::win32::ReportStorageProblem(
                "the key file " + path +
                " does not hold the key the remembered passwords were stored with; it is kept "
                "as " +
                aside + " and a new key is made (remembered passwords will be asked for again)");
            if (!MakeKey(path, key))
                return false;
        } else if (found == KeyFile::kMissing) {
            presslet::win32::ReportStorageProblem(
                "the key file " + path +
                " is missing; a new key is made (remembered passwords will be asked for again)");
        }
        // Records the new key. With the old check left in place, the next start would find a
        // mismatch again and set this key aside too.
        StoreCheck(key);
        break;
    }
    // Reached only on success, so after a failure the next call starts over from the file.
    Keys()[path] = key;
    return true;
}

} // namespace

std::string ProtectionKeyPath()
{
    return std::string(presslet::win32::RegistryFolder()) + "/" +
           presslet::win32::kProtectionKeyFileName;
}

// Produces the prefix and then base64 of nonce, authentication tag and encrypted text in one run.
// Ten bytes of text make 24 + 16 + 10 = 50 bytes, or 68 characters. When no key can be had, stored
// is left untouched.
bool ProtectData(const std::string& plain, std::string& stored)
{
    Key key;
    if (!GetKey(key))
        return false;
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                   plain.size());
    unsigned char* nonce = box.data();
    // A new nonce for every call, so equal texts give different results. It is no secret and
    // travels in front, because UnprotectData needs it to open the box.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          key.data());
    // Clears this call's copy; the one in Keys() stays for the next call.
    sodium_memzero(key.data(), key.size());
    std::string text(sodium_base64_encoded_len(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a closing zero byte, which must not end up in the stored string:
    // 69 becomes 68 for the 50 bytes above.
    text.resize(std::char_traits<char>::length(text.c_str()));
    stored = kProtectedPrefix + text;
    return true;
}

// Undoes ProtectData. On every failure it returns false and leaves plain as it was.
bool UnprotectData(const std::string& stored, std::string& plain)
{
    const std::string prefix = kProtectedPrefix;
    if (stored.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string text = stored.substr(prefix.size());
    if (text.empty())
        return false;
    // Decoded base64 is shorter than its text, so this is more than enough room; len tells how
    // much is used.
    std::vector<unsigned char> box(text.size());
    std::size_t len = 0;
    // With no end pointer given, characters left over after the base64 are an error. The length
    // test must come before the subtraction below, which would wrap around for fewer than 40
    // bytes; exactly 40 is an empty text.
    if (sodium_init() < 0 ||
        sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return false;
    Key key;
    if (!GetKey(key))
        return false;
    const std::size_t plainLen = len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
    std::string out(plainLen, '\0');
    // The tag is verified along with the decryption, so a different key or an altered text ends in
    // false, not in garbage.
    const bool ok =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()),
                                   box.data() + crypto_secretbox_NONCEBYTES,
                                   len - crypto_secretbox_NONCEBYTES, box.data(), key.data()) == 0;
    // Before the test of the result, so the key copy is cleared on both ways out.
    sodium_memzero(key.data(), key.size());
    if (!ok)
        return false;
    // After the swap, out holds the caller's former content, and that is what gets wiped.
    plain.swap(out);
    WipeSecret(out);
    return true;
}

void WipeSecret(std::string& secret)
{
    // Overwrites before clear(), which sets the size to 0 but need not erase the characters.
    // sodium_memzero is not optimised away as a plain memset might be.
    if (!secret.empty())
        sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

} // namespace presslet::settings
