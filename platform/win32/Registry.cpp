// SPDX-License-Identifier: Apache-2.0
// Registry stand-in over SQLite: one database per root, keys as rows with a
// parent, values as typed blobs. Handles are entries of a private table whose
// numbers are never given out twice, so a closed handle is refused instead of
// reaching whatever key took its place.
#include "platform/win32/Registry.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

enum Root { kCurrentUser = 0, kLocalMachine = 1, kRootCount = 2 };

// The root itself is key 0; it has no row.
constexpr sqlite3_int64 kRootKeyId = 0;
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;
constexpr int kBusyTimeoutMs = 10000;

struct KeyHandle {
    Root root;
    sqlite3_int64 id;
    REGSAM sam;
    unsigned generation;
};

struct State {
    std::mutex lock;
    std::string folder;
    // Per root: whether the folder held the other store or the key file,
    // with content, when this process first looked at it. An empty store
    // is then one that lost its content; without them, a first run.
    bool usedBefore[kRootCount] = {false, false};
    // Every folder given out; RegistryFolder's pointers stay valid after a reset.
    std::set<std::string> folders;
    sqlite3* db[kRootCount] = {nullptr, nullptr};
    std::map<ULONG_PTR, KeyHandle> handles;
    // Handle numbers climb by 4 from here and are never reused.
    ULONG_PTR nextHandle = 0x10000;
    // Bumped by ResetRegistry: handles from before refer to closed databases.
    unsigned generation = 1;
    // Open CRegistryBatch objects; while there are any, writes join one
    // transaction per database, begun at its first write.
    int batchDepth = 0;
    bool batchOpen[kRootCount] = {false, false};
    unsigned long commits = 0;
    // Prepared statements by database and text, kept for the next call:
    // preparing them again for every value cost more than the writes.
    std::map<std::pair<sqlite3*, std::string>, sqlite3_stmt*> statements;
    std::set<sqlite3_stmt*> statementsInUse;
};

State& TheState()
{
    static State* s = new State; // outlives every static that may close keys late
    return *s;
}

void DefaultStorageProblemHandler(const char* text)
{
    std::fprintf(stderr, "presslet: %s\n", text);
}

std::atomic<presslet::win32::StorageProblemHandler> g_storageProblemHandler{
    &DefaultStorageProblemHandler};

const char* RootFileName(Root r)
{
    return r == kLocalMachine ? "hklm.db" : "hkcu.db";
}

std::string FoldCase(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

sqlite3_int64 NowAsFileTime()
{
    // 100 ns ticks since 1601-01-01.
    using namespace std::chrono;
    const auto sinceUnix =
        duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    return static_cast<sqlite3_int64>(sinceUnix) + 116444736000000000LL;
}

bool MakeFolder(const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty())
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FolderFromEnvironment()
{
    if (const char* dir = std::getenv("PRESSLET_CONFIG_DIR"); dir && *dir)
        return dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/presslet";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/presslet";
}

off_t FileSizeOr(const std::string& path, off_t missing)
{
    struct stat st {
    };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_size : missing;
}

// Caller holds the lock.
const std::string& FolderLocked(State& s)
{
    if (s.folder.empty()) {
        s.folder = FolderFromEnvironment();
        while (s.folder.size() > 1 && s.folder.back() == '/')
            s.folder.pop_back();
        MakeFolder(s.folder);
        const bool bKey =
            FileSizeOr(s.folder + "/" + presslet::win32::kProtectionKeyFileName, 0) > 0;
        const bool bUser = FileSizeOr(s.folder + "/" + RootFileName(kCurrentUser), 0) > 0;
        const bool bMachine = FileSizeOr(s.folder + "/" + RootFileName(kLocalMachine), 0) > 0;
        s.usedBefore[kCurrentUser] = bKey || bMachine;
        s.usedBefore[kLocalMachine] = bKey || bUser;
    }
    return s.folder;
}

// A prepared statement, taken from the cache of its database and put back
// (reset) at the end; one whose cached copy is in use already is made for
// this use alone. Caller holds the state lock.
class Stmt
{
public:
    Stmt(sqlite3* db, const char* sql)
    {
        State& s = TheState();
        const auto key = std::make_pair(db, std::string(sql));
        const auto it = s.statements.find(key);
        if (it != s.statements.end() && s.statementsInUse.count(it->second) == 0) {
            m_stmt = it->second;
            m_bCached = true;
        } else if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) !=
                   SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        } else if (it == s.statements.end()) {
            s.statements.emplace(key, m_stmt);
            m_bCached = true;
        }
        if (m_bCached)
            s.statementsInUse.insert(m_stmt);
    }
    ~Stmt()
    {
        if (!m_bCached) {
            sqlite3_finalize(m_stmt);
            return;
        }
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        TheState().statementsInUse.erase(m_stmt);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    Stmt& Bind(int i, sqlite3_int64 v)
    {
        if (m_stmt)
            sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    Stmt& Bind(int i, const std::string& v)
    {
        if (m_stmt)
            sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& BindBlob(int i, const void* p, std::size_t n)
    {
        if (m_stmt)
            sqlite3_bind_blob(m_stmt, i, n ? p : "", static_cast<int>(n), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    sqlite3_int64 Int(int col) const { return sqlite3_column_int64(m_stmt, col); }
    std::string Text(int col) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)))
                 : std::string();
    }
    std::vector<BYTE> Blob(int col) const
    {
        const auto* p = static_cast<const BYTE*>(sqlite3_column_blob(m_stmt, col));
        const int n = sqlite3_column_bytes(m_stmt, col);
        return p ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_bCached = false;
};

// Closes a database with the statements cached for it. Caller holds the
// state lock.
void CloseDatabase(sqlite3* db)
{
    State& s = TheState();
    for (auto it = s.statements.begin(); it != s.statements.end();) {
        if (it->first.first == db) {
            sqlite3_finalize(it->second);
            it = s.statements.erase(it);
        } else {
            ++it;
        }
    }
    sqlite3_close_v2(db);
}

LONG ErrorFromSqlite(int rc, LONG fallback)
{
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return static_cast<LONG>(ERROR_BUSY);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
    case SQLITE_NOMEM:
        return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
    case SQLITE_IOERR:
        return static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
    default:
        return fallback;
    }
}

// What a one-row read comes to: success on a row, whenDone when there is none.
LONG RowOr(int rc, LONG whenDone)
{
    if (rc == SQLITE_ROW)
        return static_cast<LONG>(ERROR_SUCCESS);
    if (rc == SQLITE_DONE)
        return whenDone;
    return ErrorFromSqlite(rc, static_cast<LONG>(ERROR_CANTREAD));
}

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Switching a new database to WAL needs it to itself, and SQLite reports a
// second process opening it at that moment as busy without calling the busy
// handler; so wait for our turn here.
bool ExecWhenFree(sqlite3* db, const char* sql)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return true;
        if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Makes the file before SQLite does, so that it never exists with a wider
// mode; SQLite gives its -wal and -shm files the mode of the main file.
bool PrepareOwnerOnlyFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string side = path + suffix;
        const int sfd = ::open(side.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (sfd >= 0) {
            ::fchmod(sfd, 0600);
            ::close(sfd);
        }
    }
    return ok;
}

const char* const kSchema = "CREATE TABLE IF NOT EXISTS keys ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " parent INTEGER NOT NULL,"
                            " name TEXT NOT NULL,"
                            " folded TEXT NOT NULL,"
                            " written INTEGER NOT NULL DEFAULT 0,"
                            " UNIQUE (parent, folded));"
                            "CREATE TABLE IF NOT EXISTS vals ("
                            " key INTEGER NOT NULL,"
                            " name TEXT NOT NULL,"
                            " folded TEXT NOT NULL,"
                            " type INTEGER NOT NULL,"
                            " data BLOB NOT NULL,"
                            " UNIQUE (key, folded));";

// Empties the write-ahead log into the database file and closes it, so that
// a copy of the .db file alone holds everything.
void CheckpointAndClose(sqlite3* db)
{
    if (db == nullptr)
        return;
    Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    CloseDatabase(db);
}

// Commits the batch transaction of every database; caller holds the lock.
void CommitBatchesLocked(State& s)
{
    for (int r = 0; r < kRootCount; ++r) {
        if (s.batchOpen[r] && s.db[r] != nullptr) {
            if (Exec(s.db[r], "COMMIT"))
                ++s.commits;
            else
                Exec(s.db[r], "ROLLBACK");
        }
        s.batchOpen[r] = false;
    }
}

// Registered when the first database opens.
void CloseDatabasesAtExit()
{
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    CommitBatchesLocked(s);
    for (sqlite3*& db : s.db) {
        CheckpointAndClose(db);
        db = nullptr;
    }
    ++s.generation;
}

// What opening a database file came to.
enum class OpenResult { kOpen, kFailed, kDamaged };

bool IsDamage(int rc)
{
    return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB;
}

bool QuickCheckPasses(sqlite3* db)
{
    Stmt check(db, "PRAGMA quick_check");
    if (!check.Ok() || check.Step() != SQLITE_ROW)
        return false;
    return check.Text(0) == "ok";
}

OpenResult OpenDatabaseFile(const std::string& path, sqlite3** out)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        CloseDatabase(db);
        return IsDamage(rc) ? OpenResult::kDamaged : OpenResult::kFailed;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // Overwritten and deleted values are zeroed in the file, so an old
    // secret does not linger in free pages.
    if (!ExecWhenFree(db, "PRAGMA journal_mode=WAL") || !Exec(db, "PRAGMA secure_delete=ON") ||
        !ExecWhenFree(db, "BEGIN IMMEDIATE")) {
        rc = sqlite3_errcode(db);
        CloseDatabase(db);
        return IsDamage(rc) ? OpenResult::kDamaged : OpenResult::kFailed;
    }
    if (!Exec(db, kSchema) || !QuickCheckPasses(db) || !Exec(db, "COMMIT")) {
        Exec(db, "ROLLBACK");
        CloseDatabase(db);
        return OpenResult::kDamaged;
    }
    *out = db;
    return OpenResult::kOpen;
}

// Whether another process has the database open: every SQLite connection
// keeps a read lock on byte 128 of the -shm file while it is open. Locks of
// this process are not seen, and it has no other connection to the file.
bool OpenElsewhere(const std::string& path)
{
    const int fd = ::open((path + "-shm").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct flock probe {
    };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 128;
    probe.l_len = 1;
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

std::uint32_t BigEndian32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Whether the first 32 bytes of a write-ahead log are a header SQLite wrote:
// its magic number, format version, a page size, and its checksum.
bool IsJournalHeader(const unsigned char* h)
{
    const std::uint32_t magic = BigEndian32(h);
    if ((magic & ~1u) != 0x377f0682u || BigEndian32(h + 4) != 3007000u)
        return false;
    const std::uint32_t page = BigEndian32(h + 8);
    if (page < 512 || page > 65536 || (page & (page - 1)) != 0)
        return false;
    const bool bigEndianWords = (magic & 1u) != 0;
    std::uint32_t s0 = 0, s1 = 0;
    for (int i = 0; i < 24; i += 8) {
        std::uint32_t x0 = BigEndian32(h + i), x1 = BigEndian32(h + i + 4);
        if (!bigEndianWords) {
            x0 = __builtin_bswap32(x0);
            x1 = __builtin_bswap32(x1);
        }
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
    return s0 == BigEndian32(h + 24) && s1 == BigEndian32(h + 28);
}

// A -wal file with content that is no journal at all. SQLite would drop it
// without a word, and with it whatever it held.
bool JournalIsGarbage(const std::string& wal)
{
    const int fd = ::open(wal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {
    };
    unsigned char header[32] = {};
    bool garbage = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const ssize_t n = ::pread(fd, header, sizeof header, 0);
        garbage = n != static_cast<ssize_t>(sizeof header) || !IsJournalHeader(header);
    }
    ::close(fd);
    return garbage;
}

// Makes a missing store whole under a temporary name and links it into
// place, so that no store of ours is ever seen empty: an empty one is then
// damage, or an older program's first run cut short.
void CreateStoreFile(const std::string& path)
{
    if (::access(path.c_str(), F_OK) == 0 || errno != ENOENT)
        return;
    std::string tmpl = path + ".new-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    ::close(fd);
    const std::string tmp(name.data());
    sqlite3* db = nullptr;
    bool made = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, kSchema);
    if (db != nullptr && sqlite3_close(db) != SQLITE_OK)
        made = false;
    // The first one to link wins; a second process uses that one.
    if (made)
        ::link(tmp.c_str(), path.c_str());
    for (const char* suffix : {"", "-wal", "-shm"})
        ::unlink((tmp + suffix).c_str());
}

// Caller holds the lock. Returns the open database of the root or null.
sqlite3* DatabaseLocked(State& s, Root r, LONG* err)
{
    if (s.db[r])
        return s.db[r];
    const std::string& folder = FolderLocked(s);
    const std::string path = folder + "/" + RootFileName(r);
    // Damage SQLite itself takes for a new store or an empty journal. Not
    // judged while another process has the store open: what it is writing
    // is its own.
    bool bEmptyButUsed = false;
    if (!OpenElsewhere(path)) {
        const std::string wal = path + "-wal";
        if (JournalIsGarbage(wal)) {
            const std::string aside = presslet::win32::MoveDamagedFileAside(wal);
            presslet::win32::ReportStorageProblem(
                aside.empty() ? "the settings journal " + wal + " is damaged and was removed"
                              : "the settings journal " + wal + " was damaged; it is kept as " +
                                    aside + " and the settings are read without it");
            if (aside.empty())
                ::unlink(wal.c_str());
        }
        // Stores are made whole (CreateStoreFile), so an empty one is either
        // damage or a first run of an older program cut short.
        bEmptyButUsed = s.usedBefore[r] && FileSizeOr(path, -1) == 0 && FileSizeOr(wal, 0) == 0;
    }
    sqlite3* db = nullptr;
    for (int attempt = 0; attempt < 2 && db == nullptr; ++attempt) {
        CreateStoreFile(path);
        if (!PrepareOwnerOnlyFile(path)) {
            *err = static_cast<LONG>(ERROR_CANTOPEN);
            return nullptr;
        }
        const OpenResult result =
            attempt == 0 && bEmptyButUsed ? OpenResult::kDamaged : OpenDatabaseFile(path, &db);
        if (result == OpenResult::kFailed) {
            *err = static_cast<LONG>(ERROR_CANTOPEN);
            return nullptr;
        }
        if (result == OpenResult::kDamaged) {
            // A damaged file is kept for whoever wants to look at it; the
            // settings start again from a fresh one.
            const std::string aside = presslet::win32::MoveDamagedFileAside(path);
            if (aside.empty() || attempt == 1) {
                presslet::win32::ReportStorageProblem("the settings file " + path +
                                                      " is damaged and could not be replaced");
                *err = static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
                return nullptr;
            }
            for (const char* suffix : {"-wal", "-shm"}) {
                if (::access((path + suffix).c_str(), F_OK) == 0 &&
                    ::rename((path + suffix).c_str(), (aside + suffix).c_str()) != 0)
                    ::unlink((path + suffix).c_str());
            }
            presslet::win32::ReportStorageProblem("the settings file " + path +
                                                  " was damaged; it is kept as " + aside +
                                                  " and a new one is used");
        }
    }
    static const bool s_bAtExit = (std::atexit(&CloseDatabasesAtExit), true);
    (void)s_bAtExit;
    s.db[r] = db;
    return db;
}

// One write: BEGIN IMMEDIATE on construction, ROLLBACK unless committed.
// Inside a batch the write is a savepoint of the batch's transaction, so a
// failed write still takes back only itself. Caller holds the lock.
class WriteTxn
{
public:
    WriteTxn(State& s, sqlite3* db) : m_db(db), m_pCommits(&s.commits)
    {
        int root = -1;
        for (int r = 0; r < kRootCount; ++r)
            if (s.db[r] == db)
                root = r;
        if (s.batchDepth > 0 && root >= 0) {
            if (!s.batchOpen[root])
                s.batchOpen[root] = ExecWhenFree(db, "BEGIN IMMEDIATE");
            m_bSavepoint = s.batchOpen[root];
        }
        m_open = Exec(db, m_bSavepoint ? "SAVEPOINT write" : "BEGIN IMMEDIATE");
    }
    ~WriteTxn()
    {
        if (m_open)
            Exec(m_db, m_bSavepoint ? "ROLLBACK TO write; RELEASE write" : "ROLLBACK");
    }
    WriteTxn(const WriteTxn&) = delete;
    WriteTxn& operator=(const WriteTxn&) = delete;
    bool Begun() const { return m_open; }
    bool Commit()
    {
        if (!m_open)
            return false;
        m_open = false;
        if (Exec(m_db, m_bSavepoint ? "RELEASE write" : "COMMIT")) {
            if (!m_bSavepoint)
                ++*m_pCommits;
            return true;
        }
        Exec(m_db, m_bSavepoint ? "ROLLBACK TO write; RELEASE write" : "ROLLBACK");
        return false;
    }

private:
    sqlite3* m_db;
    unsigned long* m_pCommits;
    bool m_bSavepoint = false;
    bool m_open = false;
};

// Resolved form of an HKEY for one call.
struct Target {
    Root root;
    sqlite3_int64 id;
    REGSAM sam;
    sqlite3* db;
};

// Caller holds the lock.
LONG Resolve(State& s, HKEY h, Target* t)
{
    const auto v = reinterpret_cast<ULONG_PTR>(h);
    if (h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE) {
        t->root = h == HKEY_CURRENT_USER ? kCurrentUser : kLocalMachine;
        t->id = kRootKeyId;
        t->sam = KEY_ALL_ACCESS;
    } else {
        auto it = s.handles.find(v);
        if (it == s.handles.end() || it->second.generation != s.generation)
            return static_cast<LONG>(ERROR_INVALID_HANDLE);
        t->root = it->second.root;
        t->id = it->second.id;
        t->sam = it->second.sam;
    }
    LONG err = static_cast<LONG>(ERROR_SUCCESS);
    t->db = DatabaseLocked(s, t->root, &err);
    if (!t->db)
        return err;
    if (t->id != kRootKeyId) {
        Stmt q(t->db, "SELECT 1 FROM keys WHERE id = ?1");
        return RowOr(q.Bind(1, t->id).Step(), static_cast<LONG>(ERROR_KEY_DELETED));
    }
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG NeedAccess(const Target& t, REGSAM right)
{
    return (t.sam & right) == right ? static_cast<LONG>(ERROR_SUCCESS)
                                    : static_cast<LONG>(ERROR_ACCESS_DENIED);
}

// Caller holds the lock. Resolve, then the handle must carry the right.
LONG ResolveFor(State& s, HKEY h, REGSAM right, Target* t)
{
    if (LONG e = Resolve(s, h, t); e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    return NeedAccess(*t, right);
}

// How every writer starts: the registry's lock, the key the handle names,
// the right the write needs on it (0: none) and a write transaction.
// Error() tells which of them was not had; the transaction rolls back
// unless committed, before the lock goes.
class KeyWrite
{
public:
    KeyWrite(HKEY h, REGSAM right) : m_s(TheState()), m_guard(m_s.lock)
    {
        m_error = ResolveFor(m_s, h, right, &m_t);
        if (m_error != static_cast<LONG>(ERROR_SUCCESS))
            return;
        m_txn.emplace(m_s, m_t.db);
        if (!m_txn->Begun())
            m_error = static_cast<LONG>(ERROR_BUSY);
    }
    KeyWrite(const KeyWrite&) = delete;
    KeyWrite& operator=(const KeyWrite&) = delete;

    LONG Error() const { return m_error; }
    const Target& Key() const { return m_t; }
    // The state, its lock held.
    State& Locked() { return m_s; }
    bool Commit() { return m_txn->Commit(); }

private:
    State& m_s;
    std::lock_guard<std::mutex> m_guard;
    Target m_t{};
    std::optional<WriteTxn> m_txn;
    LONG m_error = static_cast<LONG>(ERROR_SUCCESS);
};

// Splits "A\\B\\C" into its names. A trailing backslash is allowed; an empty
// name elsewhere or an over-long one is refused.
LONG SplitPath(const char* sub, std::vector<std::string>* parts)
{
    parts->clear();
    if (!sub)
        return static_cast<LONG>(ERROR_SUCCESS);
    std::string path = sub;
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    if (path.empty())
        return static_cast<LONG>(ERROR_SUCCESS);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('\\', start);
        std::string name = path.substr(start, end == std::string::npos ? end : end - start);
        if (name.empty() || name.size() > kMaxKeyNameLength)
            return static_cast<LONG>(ERROR_INVALID_PARAMETER);
        parts->push_back(std::move(name));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return static_cast<LONG>(ERROR_SUCCESS);
}

// Looks up one child key; returns SQLITE_ROW with *id, SQLITE_DONE, or an error.
int FindChild(sqlite3* db, sqlite3_int64 parent, const std::string& name, sqlite3_int64* id)
{
    Stmt q(db, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
    const int rc = q.Bind(1, parent).Bind(2, FoldCase(name)).Step();
    if (rc == SQLITE_ROW)
        *id = q.Int(0);
    return rc;
}

// Follows existing keys down from *id; every one must be there.
LONG FindPath(sqlite3* db, sqlite3_int64* id, const std::vector<std::string>& parts)
{
    for (const std::string& name : parts) {
        sqlite3_int64 child = 0;
        if (LONG e =
                RowOr(FindChild(db, *id, name, &child), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
            e != static_cast<LONG>(ERROR_SUCCESS))
            return e;
        *id = child;
    }
    return static_cast<LONG>(ERROR_SUCCESS);
}

bool TouchKey(sqlite3* db, sqlite3_int64 id)
{
    if (id == kRootKeyId)
        return true;
    Stmt u(db, "UPDATE keys SET written = ?1 WHERE id = ?2");
    return u.Bind(1, NowAsFileTime()).Bind(2, id).Step() == SQLITE_DONE;
}

// Caller holds the lock.
HKEY NewHandleLocked(State& s, Root root, sqlite3_int64 id, REGSAM sam)
{
    const ULONG_PTR v = s.nextHandle;
    if (v >= 0x80000000u) // the predefined roots live above
        return nullptr;
    s.nextHandle += 4;
    s.handles[v] = KeyHandle{root, id, sam, s.generation};
    return reinterpret_cast<HKEY>(v);
}

std::string ValueName(LPCSTR name)
{
    return name ? std::string(name) : std::string();
}

bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// Strings are kept without their terminating zero and given back with it.
std::vector<BYTE> AsReturned(DWORD type, std::vector<BYTE> data)
{
    if (IsStringType(type))
        data.push_back(0);
    return data;
}

} // namespace

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                     LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition)
{
    if (!phkResult)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    std::vector<std::string> parts;
    if (LONG e = SplitPath(lpSubKey, &parts); e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    // The right to make a key is needed only when one is missing, below.
    KeyWrite w(hKey, 0);
    if (w.Error() != static_cast<LONG>(ERROR_SUCCESS))
        return w.Error();
    const Target& t = w.Key();
    sqlite3_int64 id = t.id;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    for (const std::string& name : parts) {
        sqlite3_int64 child = 0;
        const int rc = FindChild(t.db, id, name, &child);
        if (rc == SQLITE_DONE) {
            if (disposition == REG_OPENED_EXISTING_KEY) {
                // Only the first missing key needs the right on its parent.
                if (id == t.id && NeedAccess(t, KEY_CREATE_SUB_KEY) != 0)
                    return static_cast<LONG>(ERROR_ACCESS_DENIED);
            }
            Stmt ins(t.db, "INSERT INTO keys (parent, name, folded, written) VALUES (?1,?2,?3,?4)");
            const int irc = ins.Bind(1, id)
                                .Bind(2, name)
                                .Bind(3, FoldCase(name))
                                .Bind(4, NowAsFileTime())
                                .Step();
            if (irc != SQLITE_DONE)
                return ErrorFromSqlite(irc, static_cast<LONG>(ERROR_CANTWRITE));
            child = sqlite3_last_insert_rowid(t.db);
            disposition = REG_CREATED_NEW_KEY;
        } else if (rc != SQLITE_ROW) {
            return ErrorFromSqlite(rc, static_cast<LONG>(ERROR_CANTREAD));
        }
        id = child;
    }
    if (!w.Commit())
        return static_cast<LONG>(ERROR_CANTWRITE);
    HKEY h = NewHandleLocked(w.Locked(), t.root, id, samDesired);
    if (!h)
        return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
    *phkResult = h;
    if (lpdwDisposition)
        *lpdwDisposition = disposition;
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult)
{
    if (!phkResult)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    std::vector<std::string> parts;
    if (LONG e = SplitPath(lpSubKey, &parts); e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    Target t{};
    if (LONG e = Resolve(s, hKey, &t); e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    sqlite3_int64 id = t.id;
    if (LONG e = FindPath(t.db, &id, parts); e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    HKEY h = NewHandleLocked(s, t.root, id, samDesired);
    if (!h)
        return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
    *phkResult = h;
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                    DWORD cbData)
{
    if (!lpData && cbData != 0)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    const std::string name = ValueName(lpValueName);
    if (name.size() > kMaxValueNameLength)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    std::vector<BYTE> data(lpData, lpData + cbData);
    if (IsStringType(dwType)) {
        // Up to the first zero: a count with or without the terminator gives the same text.
        auto zero = std::find(data.begin(), data.end(), BYTE{0});
        data.erase(zero, data.end());
    }
    KeyWrite w(hKey, KEY_SET_VALUE);
    if (w.Error() != static_cast<LONG>(ERROR_SUCCESS))
        return w.Error();
    const Target& t = w.Key();
    Stmt up(t.db, "INSERT INTO vals (key, name, folded, type, data) VALUES (?1,?2,?3,?4,?5)"
                  " ON CONFLICT (key, folded) DO UPDATE SET type = excluded.type,"
                  " data = excluded.data");
    up.Bind(1, t.id).Bind(2, name).Bind(3, FoldCase(name)).Bind(4, dwType);
    up.BindBlob(5, data.data(), data.size());
    const int rc = up.Step();
    if (rc != SQLITE_DONE)
        return ErrorFromSqlite(rc, static_cast<LONG>(ERROR_CANTWRITE));
    if (!TouchKey(t.db, t.id) || !w.Commit())
        return static_cast<LONG>(ERROR_CANTWRITE);
    return static_cast<LONG>(ERROR_SUCCESS);
}

namespace {
// Copies a value out the way the query and the enumeration both do.
LONG GiveData(DWORD type, const std::vector<BYTE>& stored, LPDWORD lpType, LPBYTE lpData,
              LPDWORD lpcbData)
{
    if (lpType)
        *lpType = type;
    const std::vector<BYTE> out = AsReturned(type, stored);
    const auto need = static_cast<DWORD>(out.size());
    if (!lpcbData)
        return lpData ? static_cast<LONG>(ERROR_INVALID_PARAMETER)
                      : static_cast<LONG>(ERROR_SUCCESS);
    if (!lpData) {
        *lpcbData = need;
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    if (*lpcbData < need) {
        *lpcbData = need;
        return static_cast<LONG>(ERROR_MORE_DATA);
    }
    if (need)
        std::memcpy(lpData, out.data(), need);
    *lpcbData = need;
    return static_cast<LONG>(ERROR_SUCCESS);
}

// Copies a name into a character buffer; *lpcch is the buffer size with the
// zero on entry, the length without it on success, and the size needed with
// the zero when the buffer is too small.
LONG GiveName(const std::string& name, LPSTR buf, LPDWORD lpcch)
{
    if (!buf || !lpcch)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    const auto need = static_cast<DWORD>(name.size() + 1);
    if (*lpcch < need) {
        *lpcch = need;
        return static_cast<LONG>(ERROR_MORE_DATA);
    }
    std::memcpy(buf, name.c_str(), need);
    *lpcch = need - 1;
    return static_cast<LONG>(ERROR_SUCCESS);
}
} // namespace

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData)
{
    if (lpData && !lpcbData)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    const std::string name = ValueName(lpValueName);
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    Target t{};
    if (LONG e = ResolveFor(s, hKey, KEY_QUERY_VALUE, &t); e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    Stmt q(t.db, "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
    if (LONG e = RowOr(q.Bind(1, t.id).Bind(2, FoldCase(name)).Step(),
                       static_cast<LONG>(ERROR_FILE_NOT_FOUND));
        e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    return GiveData(static_cast<DWORD>(q.Int(0)), q.Blob(1), lpType, lpData, lpcbData);
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD,
                   LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
    if (!lpName || !lpcchName)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    Target t{};
    if (LONG e = ResolveFor(s, hKey, KEY_ENUMERATE_SUB_KEYS, &t);
        e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    // Ordered by folded name, so the order does not depend on creation history.
    Stmt q(t.db, "SELECT name, written FROM keys WHERE parent = ?1 ORDER BY folded, id"
                 " LIMIT 1 OFFSET ?2");
    if (LONG e =
            RowOr(q.Bind(1, t.id).Bind(2, dwIndex).Step(), static_cast<LONG>(ERROR_NO_MORE_ITEMS));
        e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    if (LONG e = GiveName(q.Text(0), lpName, lpcchName); e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    if (lpClass && lpcchClass && *lpcchClass > 0) {
        lpClass[0] = '\0';
        *lpcchClass = 0;
    }
    if (lpftLastWriteTime) {
        const auto ft = static_cast<std::uint64_t>(q.Int(1));
        lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(ft & 0xFFFFFFFFu);
        lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(ft >> 32);
    }
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData))
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    Target t{};
    if (LONG e = ResolveFor(s, hKey, KEY_QUERY_VALUE, &t); e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    // Values come in the order they were first set; an update keeps its place.
    Stmt q(t.db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid"
                 " LIMIT 1 OFFSET ?2");
    if (LONG e =
            RowOr(q.Bind(1, t.id).Bind(2, dwIndex).Step(), static_cast<LONG>(ERROR_NO_MORE_ITEMS));
        e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    if (LONG e = GiveName(q.Text(0), lpValueName, lpcchValueName);
        e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    return GiveData(static_cast<DWORD>(q.Int(1)), q.Blob(2), lpType, lpData, lpcbData);
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    const std::string name = ValueName(lpValueName);
    KeyWrite w(hKey, KEY_SET_VALUE);
    if (w.Error() != static_cast<LONG>(ERROR_SUCCESS))
        return w.Error();
    const Target& t = w.Key();
    Stmt d(t.db, "DELETE FROM vals WHERE key = ?1 AND folded = ?2");
    const int rc = d.Bind(1, t.id).Bind(2, FoldCase(name)).Step();
    if (rc != SQLITE_DONE)
        return ErrorFromSqlite(rc, static_cast<LONG>(ERROR_CANTWRITE));
    if (sqlite3_changes(t.db) == 0)
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    if (!TouchKey(t.db, t.id) || !w.Commit())
        return static_cast<LONG>(ERROR_CANTWRITE);
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey)
{
    if (!lpSubKey)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    std::vector<std::string> parts;
    if (LONG e = SplitPath(lpSubKey, &parts); e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    KeyWrite w(hKey, 0);
    if (w.Error() != static_cast<LONG>(ERROR_SUCCESS))
        return w.Error();
    const Target& t = w.Key();
    sqlite3_int64 id = t.id;
    if (LONG e = FindPath(t.db, &id, parts); e != static_cast<LONG>(ERROR_SUCCESS))
        return e;
    if (id == kRootKeyId)
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    {
        Stmt kids(t.db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        const int rc = kids.Bind(1, id).Step();
        if (rc == SQLITE_ROW)
            return static_cast<LONG>(ERROR_ACCESS_DENIED);
        if (rc != SQLITE_DONE)
            return ErrorFromSqlite(rc, static_cast<LONG>(ERROR_CANTREAD));
    }
    Stmt dv(t.db, "DELETE FROM vals WHERE key = ?1");
    if (const int rc = dv.Bind(1, id).Step(); rc != SQLITE_DONE)
        return ErrorFromSqlite(rc, static_cast<LONG>(ERROR_CANTWRITE));
    Stmt dk(t.db, "DELETE FROM keys WHERE id = ?1");
    if (const int rc = dk.Bind(1, id).Step(); rc != SQLITE_DONE)
        return ErrorFromSqlite(rc, static_cast<LONG>(ERROR_CANTWRITE));
    if (!w.Commit())
        return static_cast<LONG>(ERROR_CANTWRITE);
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY hKey)
{
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE)
        return static_cast<LONG>(ERROR_SUCCESS);
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    // A handle from before a reset may still be closed.
    if (s.handles.erase(reinterpret_cast<ULONG_PTR>(hKey)) == 0)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    return static_cast<LONG>(ERROR_SUCCESS);
}

namespace presslet::win32 {

const char* RegistryFolder()
{
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.folders.insert(FolderLocked(s)).first->c_str();
}

void ResetRegistry()
{
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    CommitBatchesLocked(s);
    for (sqlite3*& db : s.db) {
        CheckpointAndClose(db);
        db = nullptr;
    }
    s.folder.clear();
    ++s.generation;
}

unsigned long RegistryCommitCount()
{
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.commits;
}

CRegistryBatch::CRegistryBatch()
{
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.batchDepth;
}

CRegistryBatch::~CRegistryBatch()
{
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    if (--s.batchDepth == 0)
        CommitBatchesLocked(s);
}

std::string MoveDamagedFileAside(const std::string& path)
{
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    struct tm local {
    };
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (int n = 0; n < 100; ++n) {
        std::string aside = path + ".damaged-" + stamp;
        if (n > 0)
            aside += "-" + std::to_string(n);
        // A hard link never replaces a file that exists; then the old name goes.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            return aside;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

void ReportStorageProblem(const std::string& text)
{
    g_storageProblemHandler.load()(text.c_str());
}

void SetStorageProblemHandler(StorageProblemHandler handler)
{
    g_storageProblemHandler.store(handler != nullptr ? handler : &DefaultStorageProblemHandler);
}

} // namespace presslet::win32
