// The presslet command: chooses the spooler backend once, then lists the
// network (--list), runs the live monitor in the terminal (--monitor), or
// starts the window.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <cstdlib>
#include <cstring>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

#include "platform/spooler/BackendSelect.h"
#include "platform/spooler/demo/DemoTraffic.h"
#include "src/ListCommand.h"
#include "src/Monitor.h"
#include "ui/MainWindowApp.h"

namespace {

// The window is the default; these arguments ask for something else.
bool WantsWindow(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        for (const char* a :
             {"--list", "--monitor", "--help", "-h", "--help-all", "--version", "-v", "-?"})
            if (std::strcmp(argv[i], a) == 0)
                return false;
    return true;
}

bool HaveDisplay()
{
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* s = std::getenv(v); s != nullptr && *s != '\0')
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const bool bWindow = WantsWindow(argc, argv);
    if (bWindow && !HaveDisplay()) {
        std::cerr << "presslet: no X or Wayland display to open the window on; "
                     "presslet --monitor runs the live monitor in the terminal\n";
        return 2;
    }
    std::unique_ptr<QCoreApplication> pApp;
    if (bWindow)
        pApp = std::make_unique<QApplication>(argc, argv);
    else
        pApp = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *pApp;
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
    QCommandLineOption noSplash("no-splash", "Start the window without the start-up picture.");
    QCommandLineOption shot("screenshot", "Save a picture of the screen to the PNG file, then end.",
                            "file");
    QCommandLineOption shotDelay("screenshot-delay", "Milliseconds before the picture.", "ms",
                                 "1500");
    QCommandLineOption shotMenu("screenshot-menu", "Menu-bar popup open in the picture.", "index",
                                "-1");
    parser.addOptions(
        {spooler, scenario, list, monitor, filter, traffic, noSplash, shot, shotDelay, shotMenu});
    parser.addPositionalArgument("groupfile", "Workspace (group file) to open.", "[groupfile]");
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
    const QStringList positional = parser.positionalArguments();
    const std::string sGroupFile =
        positional.isEmpty() ? std::string() : positional.front().toStdString();
    int rc = 0;
    if (parser.isSet(monitor)) {
        MonitorOptions options;
        options.sGroupFile = sGroupFile;
        options.sFilter = parser.value(filter).toStdString();
        rc = RunMonitor(options);
    } else {
        CWindowOptions options;
        options.sGroupFile = sGroupFile;
        options.bSplash = !parser.isSet(noSplash);
        options.sScreenshot = parser.value(shot).toStdString();
        options.nShotDelayMs = parser.value(shotDelay).toInt();
        options.nShotMenu = parser.value(shotMenu).toInt();
        rc = RunMainWindow(options);
    }
    if (generator)
        generator->Stop();
    return rc;
}
