// SPDX-License-Identifier: Apache-2.0
// Whole-file reads and crash-safe whole-file writes for documents.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/Win32Types.h"

namespace presslet::framework {

// Largest document file we read. Anything bigger is not one of ours; the cap
// also keeps a device or pipe given as a file name from being read forever.
constexpr size_t kMaxDocumentBytes = 64u * 1024u * 1024u;

// Reads a regular file whole. Returns a Win32 error number: 0, or
// ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_READ_FAULT,
// ERROR_BAD_FILE_TYPE (a pipe, device, socket or folder: never opened, as
// opening a pipe waits for a writer), ERROR_INVALID_DATA (larger than the
// cap).
DWORD ReadWholeFile(const std::string& path, std::string& out);

// Points at which a save can be cut short, for tests that simulate a crash.
enum class SaveStage {
    TempCreated, // the temporary file exists and is empty
    HalfWritten, // half of the bytes are in the temporary file
    Written,     // all bytes written and flushed, not yet renamed
};
// When set and it returns false at a stage, the write stops there as if the
// process had died: the temporary file is left as it is and the target is
// not touched. Process-wide; tests only.
void SetSaveFaultHook(std::function<bool(SaveStage)> hook);

// Writes data to a new file beside path, flushes it to disk, and renames it
// over path, so that path holds either the old or the new bytes, never a
// mix. An existing file's permission bits are kept; a symbolic link keeps
// pointing at the file, which is replaced. A writable file in a folder where
// no new file can be made is written over in place (the one case without
// that guarantee). Returns a Win32 error number (0, ERROR_ACCESS_DENIED,
// ERROR_PATH_NOT_FOUND, ERROR_WRITE_FAULT).
DWORD WriteFileReplacing(const std::string& path, const std::string& data);

} // namespace presslet::framework
