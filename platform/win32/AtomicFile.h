// SPDX-License-Identifier: Apache-2.0
// Whole-file writes that never leave a mix of old and new bytes: the data
// goes to a new file beside the target, is flushed to disk, and only then
// takes the target's name.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace presslet::win32 {

// Points at which a write can be cut short, for tests that simulate a crash.
enum class AtomicWriteStage {
    TempCreated, // the temporary file exists and is empty
    HalfWritten, // half of the bytes are in the temporary file
    Written,     // all bytes written and flushed, not yet in place
};

struct AtomicWriteOptions {
    // Permission bits of the new file. With bKeepMode an existing target
    // keeps its own.
    mode_t mode = 0644;
    bool bKeepMode = true;
    // Never replace a file that is there: the new file is linked into place
    // and the write fails with EEXIST when the name is taken (the first of
    // two writers wins).
    bool bNoReplace = false;
    // When set and it returns false at a stage, the write stops there as if
    // the process had died: the temporary file stays and the target is not
    // touched.
    std::function<bool(AtomicWriteStage)> stage;
};

// Returns 0 or the errno value of the step that failed. A symbolic link
// stays a link (the file it points to is the one replaced); a target that
// is not a regular file is refused with EISDIR or EINVAL. When no file can
// be made beside the target (EACCES, EPERM), nothing is written and that
// value is returned: the caller decides whether to write in place.
int WriteFileAtomically(const std::string& path, const std::string& data,
                        const AtomicWriteOptions& options = {});

} // namespace presslet::win32
