// SPDX-License-Identifier: Apache-2.0
// The presslet command: chooses the spooler backend once, then lists the
// network (--list), runs the live monitor in the terminal (--monitor), acts
// on jobs or printers (--job, --printer), or starts the window.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "net/Keyring.h"
#include "platform/framework/Translations.h"
#include "platform/spooler/BackendSelect.h"
#include "platform/spooler/demo/DemoTraffic.h"
#include "platform/win32/SpoolerBackend.h"
#include "resources/Identity.h"
#include "src/ActionCommand.h"
#include "src/ListCommand.h"
#include "src/Monitor.h"
#include "src/TerminalText.h"
#include "ui/MainWindowApp.h"

namespace {

// The window is the default; these arguments ask for something else.
bool WantsWindow(int argc, char** argv)
{
    // Works on the raw argv, before the parser exists, because the answer settles which
    // application object main makes, and the parser takes its arguments from that object.
    for (int i = 1; i < argc; ++i) {
        for (const char* a :
             {"--list", "--monitor", "--help", "-h", "--help-all", "--version", "-v", "-?"})
            if (std::strcmp(argv[i], a) == 0)
                return false;
        // These take a value, also written as --job=pause.
        for (const char* a : {"--job", "--printer"}) {
            // For --job n is 5: in --job=pause the character at 5 is '=', while in --jobs it is
            // 's' and the argument does not count. That character is read only once the first n
            // have matched, so it is the terminator at the furthest.
            const size_t n = std::strlen(a);
            if (std::strncmp(argv[i], a, n) == 0 && (argv[i][n] == '\0' || argv[i][n] == '='))
                return false;
        }
    }
    return true;
}

// Looks at the environment alone and opens no connection, so a variable naming a display that is
// gone still counts. One set to an empty value counts as unset.
bool HaveDisplay()
{
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* s = std::getenv(v); s != nullptr && *s != '\0')
            return true;
    return false;
}

// What the program reads from its environment, for --help.
const char* const kEnvironment = QT_TRANSLATE_NOOP(
    "main", "\n\nEnvironment:\n"
            "  CUPS_SERVER               the CUPS server the ipp backend asks by default\n"
            "  PRESSLET_CONFIG_DIR       folder of the settings and remembered passwords\n"
            "                            (else $XDG_CONFIG_HOME/presslet, else\n"
            "                            $HOME/.config/presslet)\n"
            "  PRESSLET_IPP_POLL_MS      ipp backend: milliseconds between polls of a server\n"
            "  PRESSLET_IPP_TIMEOUT_MS   ipp backend: milliseconds a request may take\n"
            "  PRESSLET_ALERT_CHECK_MS   milliseconds between two looks at the servers and the\n"
            "                            waiting jobs for the alerts (15000)\n"
            "  PRESSLET_DEBUG_LOG        file the developer's trace is written to\n"
            "  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM\n"
            "                            the display the window opens on\n"
            "  PRESSLET_SCREENSHOT       folder the printer pages save pictures to (tests)\n"
            "  PRESSLET_EXIT_REPORT      file the window writes the --list report to\n"
            "                            when it ends (tests)");

// A sentence for a person at the terminal, in the user's language (what
// scripts read stays as it is). The source is marked where it is written.
std::string Tr(const char* source, const std::string& a1 = std::string(),
               const std::string& a2 = std::string())
{
    // The context has to be the "main" that QT_TRANSLATE_NOOP marks the sentences with, or the
    // lookup finds nothing and the source text comes back. The placeholders are looked for in the
    // source, so a translation does not decide how many arguments are put in.
    QString s = QCoreApplication::translate("main", source);
    // Both at once, so that a %1 inside the first is left alone.
    if (std::strstr(source, "%2") != nullptr)
        s = s.arg(QString::fromLocal8Bit(a1.c_str()), QString::fromLocal8Bit(a2.c_str()));
    else if (std::strstr(source, "%1") != nullptr)
        s = s.arg(QString::fromLocal8Bit(a1.c_str()));
    return s.toLocal8Bit().toStdString();
}

// Hands back the exit code so that a caller can report and leave in one return statement. The text
// is printed as it comes; translating or escaping it is up to the caller.
int UsageError(const std::string& text)
{
    std::cerr << "presslet: " << text << "\n"
              << Tr(QT_TRANSLATE_NOOP("main", "Try 'presslet --help' for more information."))
              << "\n";
    return kExitUsage;
}

// Only marked for translation here: the constant is set before main installs the translations, so
// the lookup waits until the parser is given its description.
const char* const kDescription = QT_TRANSLATE_NOOP(
    "main",
    "Presslet: a live console for print-server administrators.\n"
    "Without --list, --monitor, --job or --printer it starts the window.\n"
    "\n"
    "  presslet --job pause|resume|restart|cancel PRINTER#ID...\n"
    "  presslet --printer pause|resume|purge PRINTER...\n"
    "PRINTER is a queue of this computer or \\\\HOST[:PORT]\\QUEUE; ID is the job's number.\n"
    "\n"
    "Exit codes:\n"
    "  0  done (--monitor: ended by Ctrl-C or a signal)\n"
    "  1  the group file could not be opened, no spooler could be started,\n"
    "     --screenshot could not write its file, or --job, --printer: a job\n"
    "     or printer could not be acted on (no such one, or the server said no)\n"
    "  2  the command line is wrong (or the window has no display)\n"
    "  3  --list, --job, --printer: a server or this computer's spooler did not\n"
    "     answer\n"
    "  4  --list, --job, --printer: every server answered, but one refused access\n"
    "  5  --list: every server answered and none refused, but one has no printer\n"
    "     list the console can read (an IPP server of another kind)\n"
    "  6  --list, --monitor, --job, --printer: no --spooler was given and no CUPS\n"
    "     server answered (the simulated network is used only when --spooler demo\n"
    "     asks for it)");

} // namespace

// The order of the steps matters: the application object, then the translations, then the checks
// of the command line, and only then a backend, so that a mistake visible in the arguments alone
// ends the program before a server is asked. The chosen mode runs last and its result is the exit
// code.
int main(int argc, char** argv)
{
    // Without a display the command line is still read whole, so that a
    // wrong option is named as such rather than taken for the window.
    const bool bWindow = WantsWindow(argc, argv) && HaveDisplay();
    const bool bNoDisplay = WantsWindow(argc, argv) && !HaveDisplay();
    // Qt takes its own options out of argv; a restart needs them all.
    const std::vector<std::string> arguments(argv, argv + argc);
    std::unique_ptr<QCoreApplication> pApp;
    if (bWindow)
        pApp = std::make_unique<QApplication>(argc, argv);
    else
        pApp = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName("presslet");
    QCoreApplication::setApplicationVersion(presslet::identity::kVersion);
    // The window's texts and the terminal's sentences in the user's
    // language; what scripts read stays as it is.
    presslet::framework::InstallTranslations();
    // Remembered passwords go to the desktop's keyring as well.
    presslet::net::UseDesktopKeyring(true);

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("main", kDescription) +
                                     QCoreApplication::translate("main", kEnvironment));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    QCommandLineOption spooler(
        "spooler",
        QCoreApplication::translate("main",
                                    "Spooler backend: demo (simulated network) or ipp (CUPS), "
                                    "optionally ipp:host[:port]. Default: ipp when the CUPS "
                                    "server answers; else the window shows demo and says so, "
                                    "and --list and --monitor end with code 6."),
        "backend");
    QCommandLineOption scenario(
        "scenario", QCoreApplication::translate("main", "Demo network scenario file (JSON)."),
        "file");
    QCommandLineOption list("list",
                            QCoreApplication::translate(
                                "main", "Print every printer and job of the network, then exit."));
    QCommandLineOption json("json",
                            QCoreApplication::translate(
                                "main", "With --list: print the same as JSON; with --monitor: one "
                                        "JSON object a line per change (docs/json-output.md)."));
    QCommandLineOption monitor(
        "monitor", QCoreApplication::translate(
                       "main", "Run the live monitor in the terminal: every change of the "
                               "workspace as it arrives, until Ctrl-C."));
    QCommandLineOption filter(
        "filter",
        QCoreApplication::translate("main",
                                    "With --monitor: the folder or printer whose jobs it follows."),
        "name");
    QCommandLineOption alertsOnly(
        "alerts-only",
        QCoreApplication::translate(
            "main",
            "With --monitor: print the alerts alone (a printer that needs attention, a job that "
            "waited too long, a server that stopped or started answering), one a line."));
    QCommandLineOption traffic("traffic",
                               QCoreApplication::translate(
                                   "main",
                                   "Demo network, window or --monitor: change events per second of "
                                   "the traffic generator (0 turns it off; default 20)."),
                               "rate");
    QCommandLineOption jobAction(
        "job",
        QCoreApplication::translate("main",
                                    "Pause, resume, restart or cancel the jobs named PRINTER#ID, "
                                    "then exit."),
        "action");
    QCommandLineOption printerAction(
        "printer",
        QCoreApplication::translate("main",
                                    "Pause, resume or purge the printers named, then exit."),
        "action");
    QCommandLineOption noSplash(
        "no-splash",
        QCoreApplication::translate("main", "Start the window without the start-up picture."));
    QCommandLineOption shot("screenshot",
                            QCoreApplication::translate(
                                "main", "Save a picture of the screen to the PNG file, then end."),
                            "file");
    // A default given here is what value() returns when the option is absent; isSet() stays false
    // for it, which the check of the window's options further down relies on.
    QCommandLineOption shotDelay(
        "screenshot-delay", QCoreApplication::translate("main", "Milliseconds before the picture."),
        "ms", "1500");
    QCommandLineOption shotMenu(
        "screenshot-menu",
        QCoreApplication::translate("main", "Menu-bar popup open in the picture."), "index", "-1");
    QCommandLineOption shotStay(
        "screenshot-stay", QCoreApplication::translate("main", "Keep running after the picture."));
    parser.addOptions({spooler, scenario, list, json, monitor, filter, alertsOnly, traffic,
                       jobAction, printerAction, noSplash, shot, shotDelay, shotMenu, shotStay});
    // These declarations feed the help text. The parser does not hold the user to them, so the
    // number of arguments is checked by hand below.
    parser.addPositionalArgument(
        "groupfile", QCoreApplication::translate("main", "The workspace (group file) to open."),
        "[groupfile]");
    parser.addPositionalArgument(
        "objects",
        QCoreApplication::translate("main",
                                    "With --job: PRINTER#ID...; with --printer: PRINTER..."),
        "[PRINTER#ID...|PRINTER...]");
    // parse() only reports a mistake, where process() would print it and exit by itself; this way
    // the program leaves with kExitUsage. The arguments come from Qt, without the options it took
    // for itself, which would be unknown here.
    if (!parser.parse(QCoreApplication::arguments()))
        return UsageError(parser.errorText().toStdString());
    // Answered before the modes are compared, so that help comes even when the options contradict
    // each other.
    if (parser.isSet(help)) {
        std::cout << parser.helpText().toStdString();
        return kExitOk;
    }
    if (parser.isSet(version)) {
        std::cout << "presslet " << presslet::identity::kVersion << "\n";
        return kExitOk;
    }

    // Each option belongs to one mode; one that does not apply is a mistake
    // the user wants to hear about.
    const bool bList = parser.isSet(list);
    const bool bMonitor = parser.isSet(monitor);
    const bool bJobs = parser.isSet(jobAction);
    const bool bPrinters = parser.isSet(printerAction);
    const bool bActions = bJobs || bPrinters;
    // Filled in a fixed order, not the order typed: --job pause --monitor gives --monitor, then
    // --job. With three modes the message names the first two. Past that check one name at most is
    // left.
    std::vector<const char*> modes;
    for (const auto& [bSet, name] : {std::pair<bool, const char*>{bList, "--list"},
                                     {bMonitor, "--monitor"},
                                     {bJobs, "--job"},
                                     {bPrinters, "--printer"}})
        if (bSet)
            modes.push_back(name);
    if (modes.size() > 1)
        return UsageError(Tr(QT_TRANSLATE_NOOP("main", "%1 and %2 cannot be given together"),
                             modes[0], modes[1]));
    const bool bTerminal = !modes.empty();
    const QStringList positional = parser.positionalArguments();
    // With --job and --printer the arguments are objects, and CheckActions judges them instead.
    // The text shown goes through VisibleText because it is repeated on the terminal.
    if (!bActions && positional.size() > 1)
        return UsageError(Tr(QT_TRANSLATE_NOOP("main", "one group file at most, not %1"),
                             VisibleText(positional.join(' ').toStdString())));
    if (parser.isSet(json) && !bList && !bMonitor)
        return UsageError(Tr(QT_TRANSLATE_NOOP("main", "--json goes with --list or --monitor")));
    if (bList && !positional.isEmpty())
        return UsageError(Tr(QT_TRANSLATE_NOOP("main", "--list takes no group file")));
    if (!bMonitor && parser.isSet(filter))
        return UsageError(Tr(QT_TRANSLATE_NOOP("main", "--filter goes with --monitor")));
    if (!bMonitor && parser.isSet(alertsOnly))
        return UsageError(Tr(QT_TRANSLATE_NOOP("main", "--alerts-only goes with --monitor")));
    // These modes return before the traffic generator is made, so a rate would have no effect. One
    // of them is set here, so modes[0] exists.
    if ((bList || bActions) && parser.isSet(traffic))
        return UsageError(Tr(QT_TRANSLATE_NOOP("main", "%1 takes no --traffic"), modes[0]));
    // The name comes without dashes, so no-splash is shown as --no-splash. Only options really
    // typed count: the defaults 1500 and -1 do not make isSet() true.
    for (const QCommandLineOption* o : {&noSplash, &shot, &shotDelay, &shotMenu})
        if (bTerminal && parser.isSet(*o))
            return UsageError(Tr(QT_TRANSLATE_NOOP("main", "--%1 goes with the window"),
                                 o->names().front().toStdString().c_str()));
    ActionOptions actions;
    if (bActions) {
        actions.bJobs = bJobs;
        actions.sAction = parser.value(bJobs ? jobAction : printerAction).toStdString();
        for (const QString& p : positional)
            actions.objects.push_back(p.toStdString());
        // CheckActions gives the reason a request is wrong, or an empty string when there is none.
        // Asked this early, a bad request ends before a backend is chosen.
        if (const std::string why = CheckActions(actions); !why.empty())
            return UsageError(why);
    }
    // Without the option the rate stays 20. A 0 passes, as it turns the generator off; "fast"
    // leaves ok false and -1 is below 0, so both are refused.
    double rate = 20;
    if (parser.isSet(traffic)) {
        bool ok = false;
        rate = parser.value(traffic).toDouble(&ok);
        if (!ok || rate < 0)
            return UsageError(
                Tr(QT_TRANSLATE_NOOP("main", "--traffic needs a number of events per second")));
    }
    const std::string sSpooler = parser.value(spooler).toStdString();
    // Three characters cover both ipp and ipp:host:631. Without --spooler the string is empty and
    // does not match, so --traffic is let through, and the rate counts only if a demo network
    // turns out to be active.
    if (parser.isSet(traffic) && sSpooler.compare(0, 3, "ipp") == 0)
        return UsageError(Tr(QT_TRANSLATE_NOOP("main", "--traffic drives the demo network only")));
    // Left until now so that the mistakes above are named first, yet done before CUPS is asked, as
    // no window could show the answer.
    if (bNoDisplay && !bTerminal) {
        std::cerr << "presslet: "
                  << Tr(QT_TRANSLATE_NOOP(
                         "main",
                         "no X or Wayland display to open the window on; presslet --monitor "
                         "runs the live monitor in the terminal"))
                  << "\n";
        return kExitUsage;
    }

    // Without a choice: CUPS when it answers. The terminal modes never put
    // the simulated network in its place, as a script would take its
    // invented printers and jobs for real ones; the window may, and says so.
    std::string sChosen = sSpooler;
    bool bDemoFallback = false;
    // A scenario without --spooler skips the question to CUPS: sChosen stays empty and
    // SelectBackend gets it that way, along with the scenario.
    if (sSpooler.empty() && parser.value(scenario).isEmpty()) {
        if (presslet::spooler::DefaultCupsAnswers()) {
            sChosen = "ipp";
        } else if (bTerminal) {
            std::cerr << "presslet: "
                      << Tr(QT_TRANSLATE_NOOP(
                             "main",
                             "no spooler answered: no CUPS server answered (--spooler demo uses "
                             "the simulated print network)"))
                      << "\n";
            return kExitNoSpooler;
        } else {
            sChosen = "demo";
            bDemoFallback = true;
        }
    }
    // An empty string means the backend was selected. A failure here counts as a wrong command
    // line, so it ends with kExitUsage and not kExitFailure.
    const std::string error =
        presslet::spooler::SelectBackend(sChosen, parser.value(scenario).toStdString());
    if (!error.empty())
        return UsageError(VisibleText(error));
    if (bDemoFallback)
        std::cerr << "presslet: "
                  << Tr(QT_TRANSLATE_NOOP(
                         "main",
                         "no CUPS server answered; the window shows the simulated print network "
                         "(--spooler ipp insists on CUPS)"))
                  << "\n";

    if (bActions)
        return RunActions(actions);
    if (bList) {
        ListOptions options;
        options.bJson = parser.isSet(json);
        return RunList(options);
    }

    // The demo network keeps changing on its own while the monitor runs.
    std::unique_ptr<presslet::spooler::demo::CDemoTraffic> generator;
    // Without an active demo network, or with a rate of 0, the pointer stays null, which is why
    // the later uses test it. The second argument is the clock in milliseconds, so it differs from
    // run to run.
    if (auto network = presslet::spooler::ActiveDemoNetwork(); network && rate > 0) {
        generator = std::make_unique<presslet::spooler::demo::CDemoTraffic>(network);
        generator->Start(rate, static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
    }
    // One argument at most is left by now, as the modes that take several have returned. For the
    // monitor an empty name means a new workspace.
    const std::string sGroupFile =
        positional.isEmpty() ? std::string() : positional.front().toStdString();
    int rc = kExitOk;
    if (bMonitor) {
        // The streams, the stop flag and the signal handling keep their defaults: lines go to
        // standard output, errors to standard error, and SIGINT or SIGTERM ends the call.
        MonitorOptions options;
        options.sGroupFile = sGroupFile;
        options.sFilter = parser.value(filter).toStdString();
        options.bJson = parser.isSet(json);
        options.bAlertsOnly = parser.isSet(alertsOnly);
        rc = RunMonitor(options);
    } else {
        CWindowOptions options;
        options.sGroupFile = sGroupFile;
        options.bSplash = !parser.isSet(noSplash);
        options.sScreenshot = parser.value(shot).toStdString();
        options.nShotDelayMs = parser.value(shotDelay).toInt();
        options.nShotMenu = parser.value(shotMenu).toInt();
        options.bQuitAfterShot = !parser.isSet(shotStay);
        options.bDemoFallback = bDemoFallback;
        // The window gets the same question main asked at the start, so it can ask again while it
        // runs. It requests a restart through pbRestart, which points at a local variable here,
        // read once RunMainWindow has returned.
        options.fnCupsAnswers = &presslet::spooler::DefaultCupsAnswers;
        bool bRestart = false;
        options.pbRestart = &bRestart;
        rc = RunMainWindow(options);
        if (bRestart) {
            // A CUPS server answers now: the program starts again, with the
            // same arguments, on it.
            if (generator)
                generator->Stop();
            // A successful execv replaces the process without running destructors, so these are
            // let go by hand, the generator before the application object, in reverse order of
            // their making.
            generator.reset();
            pApp.reset();
            // The pointers lead into the strings of arguments, which must stay alive and unchanged
            // until execv. If --spooler and --scenario are not among them, the new process asks
            // CUPS again and takes ipp when it answers.
            std::vector<char*> args;
            for (const std::string& a : arguments)
                args.push_back(const_cast<char*>(a.c_str()));
            // execv finds the end of the list by this null pointer. The path /proc/self/exe is the
            // running program itself, whatever name it was started by.
            args.push_back(nullptr);
            ::execv("/proc/self/exe", args.data());
            // Reached only when execv has failed, as it does not return otherwise; errno holds the
            // reason.
            std::cerr << "presslet: "
                      << Tr(QT_TRANSLATE_NOOP("main", "cannot start again: %1"),
                            std::strerror(errno))
                      << "\n";
            return kExitFailure;
        }
        // What the spooler holds once the window has gone, as --list prints
        // it (the end-to-end test reads it).
        if (const QString report = qEnvironmentVariable("PRESSLET_EXIT_REPORT");
            !report.isEmpty()) {
            // The report and its errors share one file, and the result of RunList is dropped, so
            // the exit code remains the window's.
            std::ofstream out(report.toStdString());
            ListOptions list;
            list.pOut = &out;
            list.pErr = &out;
            RunList(list);
        }
    }
    // The monitor and the window both come through here. The generator is stopped first, and on
    // return it is destroyed before pApp, as locals go in reverse order.
    if (generator)
        generator->Stop();
    return rc;
}
