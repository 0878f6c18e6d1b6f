// SPDX-License-Identifier: Apache-2.0
// What a private cupsd's own command line tools say, for tests to compare
// with what the console did.
#pragma once

#include <map>
#include <string>

namespace presslet::test {

class CTestCupsd;

// The output of a CUPS tool run against cupsd.
std::string Tool(const CTestCupsd& cupsd, const std::string& command);

// The whole of a file, empty when it cannot be read.
std::string Slurp(const std::string& path);

// lpoptions -p: name=value words, some values quoted, without what is a
// state, a date or the queue's own address.
std::map<std::string, std::string> LpOptions(const CTestCupsd& cupsd, const std::string& queue);

// lpstat -l -p from "Form mounted" on (the state lines before it are not
// compared), without the driver file's path, which names the server's
// folder.
std::string Described(const CTestCupsd& cupsd, const std::string& queue);

// The queue's device as lpstat -v gives it.
std::string Device(const CTestCupsd& cupsd, const std::string& queue);

} // namespace presslet::test
