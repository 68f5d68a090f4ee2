#pragma once
// The driving half of a screenshot test: runs this test binary again under
// Xvfb (xvfb-run, an X screen of `screen`), with only the tests of
// `childFilter` and `directoryVariable` naming the artifact folder, and
// expects every file of `shots` to be there afterwards as a real image. The
// child's tests skip unless that variable is set; this half runs only as
// part of test_bridge_smoke (BRENVO_RUN_SMOKE=1).

#include "tests/support/MainLoopSpin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <initializer_list>

namespace bridge_test {

inline void runScreenshotsUnderXvfb(const char* childFilter, const char* directoryVariable, const char* screen,
                                    std::initializer_list<const char*> shots) {
    if (qEnvironmentVariableIsEmpty("BRENVO_RUN_SMOKE")) {
        GTEST_SKIP() << "runs as part of test_bridge_smoke (BRENVO_RUN_SMOKE=1)";
    }
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty()) GTEST_SKIP() << "xvfb-run is missing (scripts/deps installs it)";
    const QString directory = QStringLiteral(BRENVO_ARTIFACT_DIR);
    QDir().mkpath(directory);
    for (const char* shot : shots) QFile::remove(directory + "/" + shot);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert(directoryVariable, directory);
    environment.remove("BRENVO_RUN_SMOKE");
    // The xcb platform's own threads hand over inside uninstrumented Qt
    // libraries; ThreadSanitizer is told to leave those alone in the child.
    if (environment.contains("TSAN_OPTIONS")) {
        environment.insert("TSAN_OPTIONS", environment.value("TSAN_OPTIONS") + " ignore_noninstrumented_modules=1");
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(xvfbRun, {"-a", "-s", QStringLiteral("-screen 0 %1").arg(QLatin1String(screen)),
                          QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=%1").arg(QLatin1String(childFilter)), "--gtest_color=no"});
    ASSERT_TRUE(child.waitForStarted(20000));
    ASSERT_TRUE(testing_support::spinUntil([&] { return child.state() == QProcess::NotRunning; }, 120.0));
    EXPECT_EQ(child.exitCode(), 0);
    for (const char* shot : shots) {
        QFileInfo png(directory + "/" + shot);
        EXPECT_TRUE(png.exists() && png.size() > 1000) << shot;
    }
}

} // namespace bridge_test
