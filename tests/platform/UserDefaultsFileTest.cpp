// The store's run-only overrides and its check of the settings file it opens.

#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using namespace platform;

namespace {

// Gives a test its own settings path in a temporary folder; no file is there until write() or a
// store makes one. dir must stay declared before path, whose initializer reads it.
class UserDefaultsFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.path() + "/settings.conf";

    // Replaces the whole file, and closes it on return so that a store opened next reads the full
    // text. A failed ASSERT leaves this helper but does not stop the calling test.
    void write(const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray contents() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

// The lookup order is override, then stored value, then registered default: 120 hides the file's
// 60, which hides 30.
TEST_F(UserDefaultsFileTest, OverridesAnswerFirstAreNeverWrittenAndObserversSeeThem) {
    write("[General]\nFramesPerSecond=60\n");
    UserDefaults store(path.toStdString());
    store.registerDefaults({{"FramesPerSecond", 30.0}, {"OSCTargetPort", std::int64_t(3333)}});
    std::vector<std::string> seen;
    auto observation = store.observe("FramesPerSecond", [&](const std::string&, const DefaultsValue& value) {
        seen.push_back(UserDefaults::stringFromValue(value));
    });
    std::vector<std::int64_t> bound;
    // bind() calls back at once with the registered 3333, and again with 4444 when the override is
    // set.
    auto binding = store.bind("OSCTargetPort", [&](const DefaultsValue& value) {
        bound.push_back(*UserDefaults::numberFromValue(value));
    });

    store.setOverride("FramesPerSecond", 120.0);
    store.setOverride("OSCTargetPort", std::int64_t(4444));
    store.registerDefaults({{"OSCTargetPort", std::int64_t(5555)}});   // hidden by the override: no call
    EXPECT_EQ(store.doubleForKey("FramesPerSecond"), 120.0);
    EXPECT_TRUE(store.hasOverride("FramesPerSecond"));
    EXPECT_EQ(seen, std::vector<std::string>{"120"});
    EXPECT_EQ(bound, (std::vector<std::int64_t>{3333, 4444}));
    EXPECT_EQ(contents(), QByteArray("[General]\nFramesPerSecond=60\n"));
    // A second store on the same path knows what the file holds but not the first store's
    // overrides, so it answers 60.
    EXPECT_EQ(UserDefaults(path.toStdString()).doubleForKey("FramesPerSecond"), 60.0);

    // The user's own change wins for the rest of the run, and is stored.
    store.setDouble("FramesPerSecond", 90.0);
    // Setting a value drops the override of that key; if it stayed, 120 would go on hiding the new
    // 90.
    EXPECT_FALSE(store.hasOverride("FramesPerSecond"));
    EXPECT_EQ(store.doubleForKey("FramesPerSecond"), 90.0);
    EXPECT_EQ(seen, (std::vector<std::string>{"120", "90"}));
    EXPECT_EQ(UserDefaults(path.toStdString()).doubleForKey("FramesPerSecond"), 90.0);
}

TEST_F(UserDefaultsFileTest, AFileThatGivesNothingIsNamedAndLeftAsItIs) {
    struct Case {
        const char* name;
        QByteArray text;
        std::string problem;
    };
    const Case cases[] = {
        {"readable", "[General]\nFramesPerSecond=60\n", ""},
        {"empty", "", ""},
        {"comments and a section only", "; nothing yet\n[General]\n", ""},
        {"unclosed section and a continued line", "[General\nFramesPerSecond=60\\\nOSCTargetPort=3333\n", "malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        UserDefaults store(path.toStdString());
        EXPECT_EQ(store.fileProblem(), c.problem);
        EXPECT_EQ(store.path(), path.toStdString());
        // An override followed by synchronize() gives the store a chance to rewrite the file. The
        // byte comparison below would notice even a lost comment line.
        store.setOverride("FramesPerSecond", 10.0);
        store.synchronize();
        EXPECT_EQ(contents(), c.text);
    }
}

TEST_F(UserDefaultsFileTest, ADirectoryOrAnUnreadableFileIsNamed) {
    ASSERT_TRUE(QDir().mkpath(path));
    {
        // The inner scope ends this store before the directory at its path is replaced by a file.
        UserDefaults store(path.toStdString());
        EXPECT_EQ(store.fileProblem(), "directory");
        store.synchronize();
        EXPECT_TRUE(QFileInfo(path).isDir());
    }
    ASSERT_TRUE(QDir(path).removeRecursively());
    if (::geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000";
    write("[General]\nFramesPerSecond=60\n");
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0), 0);
    UserDefaults store(path.toStdString());
    EXPECT_EQ(store.fileProblem(), "unreadable");
    store.synchronize();
    // Readable again, so that contents() can show that synchronize() left the text alone.
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(contents(), QByteArray("[General]\nFramesPerSecond=60\n"));
}

TEST(UserDefaultsStandardPathTest, CannotMoveOnceTheStandardStoreIsInUse) {
    // Makes sure the standard store exists, so the result does not depend on which tests ran
    // before.
    UserDefaults::standard();
    EXPECT_FALSE(UserDefaults::setStandardPath("/tmp/elsewhere.conf"));
    EXPECT_NE(UserDefaults::standard().path(), "/tmp/elsewhere.conf");
}
