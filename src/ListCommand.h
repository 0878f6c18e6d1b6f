// presslet --list: every printer of the active spooler with its status line
// and job count, and under each its jobs, as a table.
#pragma once

#include <ostream>

int RunList(std::ostream& out);
