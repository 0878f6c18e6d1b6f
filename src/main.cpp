// The presslet command: chooses the spooler backend once, then lists the
// network or runs the live monitor.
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
#ifdef PRESSLET_HAVE_MONITOR
#include "app/Monitor.h"
#endif

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("presslet");
    QCoreApplication::setApplicationVersion("1.0.12");

    QCommandLineParser parser;
    parser.setApplicationDescription("Presslet: a live console for print-server administrators.\n"
                                     "Without --list it runs the live monitor of the workspace.");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption spooler("spooler",
                               "Spooler backend: demo (simulated network) or ipp (CUPS), "
                               "optionally ipp:host[:port]. Default: ipp when the CUPS "
                               "server answers, else demo.",
                               "backend");
    QCommandLineOption scenario("scenario", "Demo network scenario file (JSON).", "file");
    QCommandLineOption list("list", "Print every printer and job of the network, then exit.");
    QCommandLineOption monitor("monitor", "Print every change of the workspace as it arrives.");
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

    std::string error = presslet::spooler::SelectBackend(parser.value(spooler).toStdString(),
                                                         parser.value(scenario).toStdString());
    if (!error.empty()) {
        std::cerr << "presslet: " << error << "\n";
        return 2;
    }

    if (parser.isSet(list))
        return RunList(std::cout);

    bool ok = false;
    double rate = parser.value(traffic).toDouble(&ok);
    if (!ok || rate < 0) {
        std::cerr << "presslet: --traffic needs a number of events per second\n";
        return 2;
    }
#ifdef PRESSLET_HAVE_MONITOR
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
#else
    (void)monitor;
    return RunList(std::cout);
#endif
}
