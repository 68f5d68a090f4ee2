// The bridge's entry point: hands its arguments to the Qt application, loads
// the main window layout, creates the application controller, runs the
// layout-loaded preparation, and launches once the event loop runs. Quitting
// (the Quit menu item, closing the main window, or SIGINT/SIGTERM/SIGHUP)
// runs the termination; the controller's teardown follows when the loop ends.
// The command line is read before anything starts (a bad one exits with 2);
// --headless runs on Qt's offscreen platform with no window shown, and alerts
// become log lines.

#include "src/app/AppDelegate.h"
#include "src/app/BVCommandLine.h"
#include "src/sources/evdev/BVEvdevTouchInputSource.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettingsCheck.h"
#include "src/ui/BVMainWindow.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"
#include "src/app/BVQtTranslations.h"
#include "src/app/BVQuitOnSignal.h"

#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Screen.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    BVCommandLine::prepareProcess(argc, argv);
    platform::installLogLineFormat();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brenvo"));
    QApplication::setApplicationName(QStringLiteral("BrenvoTUIO"));
    QApplication::setApplicationVersion(QString::fromStdString(platform::infoValue("CFBundleShortVersionString")));
    platform::installTranslations();
    BVInstallQtTranslations();
    BVCommandLineOptions options;
    if (auto status = BVCommandLine::parseAndApply(&options)) return *status;
    platform::startScreenTracking();
    BVQuitOnSignal quitOnSignal;

    BVMainWindow window;
    BVAlertPresenterRef presenter = BVCommandLine::makePresenter(options);
    auto appDelegate = std::make_unique<AppDelegate>(platform::UserDefaults::standard(), presenter);
    // The touch sources the bridge can read, tried in this order at launch
    // ("TouchSource" = "auto"): a Linux touch screen, else the NextWindow library.
    // A scenario to play means the simulated NextWindow screen, for this run.
    const char* scenarioFromScript = std::getenv("NWSIM_SCENARIO");  // scripts/run passes it so
    if (!options.scenarioFile.empty() || (scenarioFromScript != nullptr && *scenarioFromScript != '\0')) {
        platform::UserDefaults::standard().setOverride(PrefKeyTouchSource, std::string("nextwindow"));
    }
    appDelegate->addTouchSource(BVEvdevTouchInputSource::registration(platform::UserDefaults::standard()));
    appDelegate->addTouchSource(BVNextwindowTouchInputSource::registration());
    appDelegate->setDeviceInfoTableView(window.deviceInfoTableView());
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
    QTimer::singleShot(0, &window, [&appDelegate, &window, presenter, headless = options.headless] {
        appDelegate->applicationDidFinishLaunching();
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
