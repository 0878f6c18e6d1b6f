// The presslet command: chooses the spooler backend once, then lists the
// network (--list), runs the live monitor in the terminal (--monitor), or
// starts the window.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

#include "platform/spooler/BackendSelect.h"
#include "platform/spooler/demo/DemoTraffic.h"
#include "src/ListCommand.h"
#include "src/Monitor.h"

namespace {

// The window's start-up goes here once the main window exists.
int RunWindow()
{
    std::cerr << "presslet: the window is not built yet; --monitor runs the live monitor in "
                 "the terminal, --list prints the network\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("presslet");
    QCoreApplication::setApplicationVersion("1.0.12");

    QCommandLineParser parser;
    parser.setApplicationDescription("Presslet: a live console for print-server administrators.\n"
                                     "Without --list or --monitor it starts the window.");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption spooler("spooler",
                               "Spooler backend: demo (simulated network) or ipp (CUPS), "
                               "optionally ipp:host[:port]. Default: ipp when the CUPS "
                               "server answers, else demo.",
                               "backend");
    QCommandLineOption scenario("scenario", "Demo network scenario file (JSON).", "file");
    QCommandLineOption list("list", "Print every printer and job of the network, then exit.");
    QCommandLineOption monitor("monitor",
                               "Run the live monitor in the terminal: every change of the "
                               "workspace as it arrives, until Ctrl-C.");
    QCommandLineOption filter("filter", "Folder or printer whose jobs the monitor follows.",
                              "name");
    QCommandLineOption traffic("traffic",
                               "Demo network: change events per second of the traffic "
                               "generator (0 turns it off).",
                               "rate", "20");
    parser.addOptions({spooler, scenario, list, monitor, filter, traffic});
    parser.addPositionalArgument("groupfile", "Workspace (group file) for the monitor.",
                                 "[groupfile]");
    parser.process(app);
    if (parser.isSet(list) && parser.isSet(monitor)) {
        std::cerr << "presslet: --list and --monitor cannot be given together\n";
        return 2;
    }

    std::string error = presslet::spooler::SelectBackend(parser.value(spooler).toStdString(),
                                                         parser.value(scenario).toStdString());
    if (!error.empty()) {
        std::cerr << "presslet: " << error << "\n";
        return 2;
    }

    if (parser.isSet(list))
        return RunList(std::cout);
    if (!parser.isSet(monitor))
        return RunWindow();

    bool ok = false;
    double rate = parser.value(traffic).toDouble(&ok);
    if (!ok || rate < 0) {
        std::cerr << "presslet: --traffic needs a number of events per second\n";
        return 2;
    }
    // The demo network keeps changing on its own while the monitor runs.
    std::unique_ptr<presslet::spooler::demo::CDemoTraffic> generator;
    if (auto network = presslet::spooler::ActiveDemoNetwork(); network && rate > 0) {
        generator = std::make_unique<presslet::spooler::demo::CDemoTraffic>(network);
        generator->Start(rate, static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
    }
    MonitorOptions options;
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty())
        options.sGroupFile = positional.front().toStdString();
    options.sFilter = parser.value(filter).toStdString();
    int rc = RunMonitor(options);
    if (generator)
        generator->Stop();
    return rc;
}
