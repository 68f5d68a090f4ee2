// The bridge's entry point: hands its arguments to the Qt application, loads
// the main window layout, creates the application controller, runs the
// layout-loaded preparation, and launches once the event loop runs. Quitting
// (the Quit menu item, closing the main window, or SIGINT/SIGTERM/SIGHUP)
// runs the termination; the controller's teardown follows when the loop ends.
// The command line is read before any platform starts (a bad one exits with
// 2, --help and --version print only their answer); --headless, or a machine
// without a display, runs on Qt's offscreen platform with no window shown,
// and alerts become log lines.

#include "src/app/AppDelegate.h"
#include "src/app/BVCommandLine.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettingsCheck.h"
#include "src/ui/BVMainWindow.h"
#include "src/sources/BVTouchSources.h"
#include "src/app/BVQtTranslations.h"
#include "src/app/BVQuitOnSignal.h"

#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Screen.h"

#include <QAction>
#include <QFileInfo>
#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    platform::installLogLineFormat();
    BVCommandLineOptions options;
    if (auto status = BVCommandLine::readBeforeAnyPlatform(argc, argv, &options)) return *status;
    BVCommandLine::choosePlatform(&options);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brenvo"));
    QApplication::setApplicationName(QStringLiteral("BrenvoTUIO"));
    QApplication::setApplicationVersion(QString::fromStdString(platform::infoValue("CFBundleShortVersionString")));
    platform::installTranslations();
    BVInstallQtTranslations();
    BVCommandLine::apply(options);
    if (BVCommandLine::printLists(options)) return 0;
    platform::startScreenTracking();
    BVQuitOnSignal quitOnSignal;

    BVMainWindow window;
    BVAlertPresenterRef presenter = BVCommandLine::makePresenter(options);
    auto appDelegate = std::make_unique<AppDelegate>(platform::UserDefaults::standard(), presenter);
    // A scenario to play means the simulated NextWindow screen, for this run.
    const char* scenarioFromScript = std::getenv("NWSIM_SCENARIO");  // scripts/run passes it so
    if (!options.scenarioFile.empty() || (scenarioFromScript != nullptr && *scenarioFromScript != '\0')) {
        platform::UserDefaults::standard().setOverride(PrefKeyTouchSource, std::string("nextwindow"));
    }
    for (const BVTouchSourceRegistration& source : BVBuiltInTouchSources()) appDelegate->addTouchSource(source);
    appDelegate->setDeviceInfoTableView(window.deviceInfoTableView());
    appDelegate->setDeviceShownHandler([&window](const BVSenderInfoRef& inUse) { window.showDevice(inUse); });
    if (const char* scenario = std::getenv("NWSIM_SCENARIO"); scenario != nullptr && *scenario != '\0')
        window.showSimulatedScenario(QFileInfo(QString::fromLocal8Bit(scenario)).fileName().toStdString());
    appDelegate->prepareAfterLayoutLoaded();
    QApplication::setWindowIcon(window.windowIcon());
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    QObject::connect(window.preferencesAction(), &QAction::triggered, &window,
                     [&appDelegate, action = window.preferencesAction()] { appDelegate->showPreferences(action); });
    QObject::connect(window.calibrateAction(), &QAction::triggered, &window, [&appDelegate] { appDelegate->showCalibration(); });
    // Every way of quitting ends the event loop; the termination runs then,
    // before any window is gone.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&appDelegate] {
        appDelegate->applicationShouldTerminate();
    });

    if (!options.headless) window.show();
    appDelegate->setRecordingObserver([&window](bool recording, const std::string& path) {
        window.showRecordingState(recording, path);
    });
    window.setRecordingHandlers([&appDelegate](const std::string& path) { return appDelegate->startRecording(path); },
                                [&appDelegate] { appDelegate->stopRecording(); });
    QTimer::singleShot(0, &window, [&appDelegate, &window, presenter, headless = options.headless,
                                    record = options.recordFile] {
        appDelegate->applicationDidFinishLaunching();
        if (!record.empty()) appDelegate->startRecording(record);
        // A window nobody sees watches nothing.
        if (!headless) window.attachChain(appDelegate->chain());
        if (auto alert = BVSettingsCheck::launchAlert(platform::UserDefaults::standard())) presenter->runModalAlert(*alert);
        BVCommandLine::logRunning(platform::UserDefaults::standard());
    });
    int status = QApplication::exec();
    platform::log(platform::LogLevel::Info, "stopping");
    window.detachChain();
    appDelegate.reset();
    return status;
}
