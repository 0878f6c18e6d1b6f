// SPDX-License-Identifier: Apache-2.0
// A temporary debug-log file named by PRESSLET_DEBUG_LOG for one test.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Creates an empty temporary file and points PRESSLET_DEBUG_LOG at it until the destructor unsets
// the variable and deletes the file. Contents reads the file anew on each call, and Messages cuts
// that text into lines. The variable belongs to the whole process, so a nested object displaces
// the outer one.
class ScopedLogFile
{
public:
    ScopedLogFile()
    {
        char name[] = "/tmp/presslet-diag-XXXXXX";
        // Replaces the X characters in name and creates the file; only the name is needed
        // afterwards.
        const int fd = ::mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        m_path = name;
        ::setenv("PRESSLET_DEBUG_LOG", m_path.c_str(), 1);
    }
    ~ScopedLogFile()
    {
        ::unsetenv("PRESSLET_DEBUG_LOG");
        ::unlink(m_path.c_str());
    }
    ScopedLogFile(const ScopedLogFile&) = delete;
    ScopedLogFile& operator=(const ScopedLogFile&) = delete;

    const std::string& Path() const { return m_path; }

    std::string Contents() const
    {
        std::ifstream in(m_path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // The lines of the file with their time stamp and thread id taken off.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> result;
        std::istringstream in(Contents());
        std::string line;
        while (std::getline(in, line)) {
            const size_t close = line.find("] ");
            // Skips the bracket and the blank: "[42] one" becomes "one".
            result.push_back(close == std::string::npos ? line : line.substr(close + 2));
        }
        return result;
    }

private:
    std::string m_path;
};
