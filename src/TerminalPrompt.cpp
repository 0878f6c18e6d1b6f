// SPDX-License-Identifier: Apache-2.0
#include "src/TerminalPrompt.h"

#include <termios.h>
#include <unistd.h>

#include "src/TerminalText.h"

std::string TerminalPasswordHeading(const CPasswordRequest& request)
{
    std::string heading = request.bRefused ? "The password was not accepted.\n" : "";
    heading += "Enter Network Password\nResource: " + VisibleText(request.sResource) + "\n";
    return heading;
}

bool CTerminalPasswordPrompt::Ask(CPasswordRequest& request)
{
    std::FILE* tty = std::fopen("/dev/tty", "r+");
    if (tty == nullptr)
        return false;
    std::fprintf(tty, "%sUser name: ", TerminalPasswordHeading(request).c_str());
    std::fflush(tty);
    std::string user = ReadLine(tty);
    // Echo goes off before the prompt shows: a password typed as soon as
    // it is asked for never appears, and is not thrown away with the input
    // read ahead.
    termios saved{};
    const bool bTerm = tcgetattr(fileno(tty), &saved) == 0;
    if (bTerm) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
    }
    std::fprintf(tty, "Password: ");
    std::fflush(tty);
    std::string password = ReadLine(tty);
    if (bTerm)
        tcsetattr(fileno(tty), TCSAFLUSH, &saved);
    std::fprintf(tty, "\n");
    std::fclose(tty);
    if (user.empty())
        return false;
    request.sUserName = user;
    request.sPassword = password;
    request.bSavePassword = TRUE;
    return true;
}

std::string CTerminalPasswordPrompt::ReadLine(std::FILE* f)
{
    std::string line;
    for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f))
        line.push_back(static_cast<char>(c));
    return line;
}
