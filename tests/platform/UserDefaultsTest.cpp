/*
 * Follows values through UserDefaults: set in a run, written to the file, read back as text,
 * converted on typed reads and reported to observers and bindings. A value that was set or read
 * from the file answers before a registered fallback, and fallbacks stay out of the file. To learn
 * what reached the disk, tests read the raw file or open a second store on the same path, which
 * starts with no fallbacks. Observers run on the thread that makes the change, and ending an
 * observation waits for a callback still running on another thread.
 */
#include "platform/Log.h"
#include "platform/Thread.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace platform;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path = (dir.path() + "/settings.conf").toStdString();

    // Reads the raw file past the store. A file that cannot be opened gives the same result as one
    // with no content.
    std::string fileText() const {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
};

TEST_F(UserDefaultsTest, FallbacksAnswerUntilSetAndAgainAfterRemoval) {
    UserDefaults store(path);
    EXPECT_FALSE(store.objectForKey("OSCTargetPort"));
    EXPECT_EQ(store.integerForKey("OSCTargetPort"), 0);
    store.registerDefaults({{"OSCTargetPort", std::int64_t(3333)}, {"OSCTargetHost", std::string("127.0.0.1")}});
    EXPECT_EQ(store.integerForKey("OSCTargetPort"), 3333);
    EXPECT_EQ(store.stringForKey("OSCTargetHost"), "127.0.0.1");
    EXPECT_FALSE(store.hasStoredValue("OSCTargetPort"));

    store.setInteger("OSCTargetPort", 3334);
    EXPECT_EQ(store.integerForKey("OSCTargetPort"), 3334);
    EXPECT_TRUE(store.hasStoredValue("OSCTargetPort"));
    // The fallback stays registered beneath the set value 3334, which is why the removal below
    // brings 3333 back.
    EXPECT_EQ(std::get<std::int64_t>(*store.registeredDefault("OSCTargetPort")), 3333);

    store.removeObject("OSCTargetPort");
    EXPECT_EQ(store.integerForKey("OSCTargetPort"), 3333);
    EXPECT_FALSE(UserDefaults(path).hasStoredValue("OSCTargetPort")) << "the removal did not reach the file";
}

// A group's keys: only those the user set under the prefix, whether set this
// run or read from a file written by hand ("0eef:7224/...") or by Qt itself
// (which escapes the colon and writes a backslash: "nextwindow%3A5\TouchRotation").
TEST_F(UserDefaultsTest, StoredKeysOfAGroupFromTheRunAndFromAHandWrittenFile) {
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // TouchScreensMode shares the letters of the group's name but lacks the slash, so it must
        // not be listed. In the last key %3A is read as a colon and the backslash as a slash,
        // giving TouchScreens/nextwindow:5/TouchRotation.
        file.write("[General]\nTouchScreensMode=x\n\n[TouchScreens]\n0eef:7224/OutputScreen=HDMI-1\n"
                   "nextwindow%3A5\\TouchRotation=90\n");
    }
    UserDefaults store(path);
    store.registerDefaults({{"TouchScreens/fallback/TouchMirror", std::string("none")}});
    store.setString("TouchScreens/0eef:7225/TouchMirror", "vertical");
    // Sorts just after the group's keys, so a scan that ran past the prefix would pick it up.
    store.setString("TouchScreenz/other", "1");
    // The result is in key order whatever the source: 7224 comes from the file, 7225 from this
    // run, nextwindow:5 from the file again. The registered fallback key is left out.
    EXPECT_EQ(store.storedKeys("TouchScreens/"),
              (std::vector<std::string>{"TouchScreens/0eef:7224/OutputScreen", "TouchScreens/0eef:7225/TouchMirror",
                                        "TouchScreens/nextwindow:5/TouchRotation"}));
    EXPECT_EQ(store.stringForKey("TouchScreens/0eef:7224/OutputScreen"), "HDMI-1");
    EXPECT_EQ(store.stringForKey("TouchScreens/nextwindow:5/TouchRotation"), "90");
    EXPECT_TRUE(store.storedKeys("TouchScreens/none/").empty());
}

TEST_F(UserDefaultsTest, FallbacksAreNeverWrittenToTheFile) {
    {
        UserDefaults store(path);
        store.registerDefaults({{"FramesPerSecond", std::int64_t(60)}, {"PixelsForMotion", 3.0}});
        // One value that really is set, so the file has content and the absence of the two
        // fallbacks in it means something.
        store.setInteger("FlashXMLServerPort", 3001);
        EXPECT_EQ(store.integerForKey("FramesPerSecond"), 60);
        ASSERT_TRUE(store.synchronize());
    }
    std::string text = fileText();
    EXPECT_NE(text.find("FlashXMLServerPort"), std::string::npos) << text;
    EXPECT_EQ(text.find("FramesPerSecond"), std::string::npos) << text;
    EXPECT_EQ(text.find("PixelsForMotion"), std::string::npos) << text;
    UserDefaults reopened(path);
    EXPECT_FALSE(reopened.objectForKey("FramesPerSecond"));
    EXPECT_EQ(reopened.integerForKey("FlashXMLServerPort"), 3001);
}

TEST_F(UserDefaultsTest, ValuesKeepTheirTypeInTheRunAndComeBackFromTheFileAsText) {
    {
        UserDefaults store(path);
        store.setInteger("i", -42);
        store.setDouble("d", 2.5);
        store.setBool("b", true);
        store.setString("s", "a, b = c");   // INI separators must survive
        EXPECT_TRUE(std::holds_alternative<std::int64_t>(*store.objectForKey("i")));
        EXPECT_TRUE(std::holds_alternative<double>(*store.objectForKey("d")));
        EXPECT_TRUE(std::holds_alternative<bool>(*store.objectForKey("b")));
    }
    // The INI file records no types: -42 comes back as the text "-42", and the typed reads below
    // convert it again.
    UserDefaults reopened(path);
    for (const char* key : {"i", "d", "b", "s"}) {
        ASSERT_TRUE(reopened.objectForKey(key)) << key;
        EXPECT_TRUE(std::holds_alternative<std::string>(*reopened.objectForKey(key))) << key;
    }
    EXPECT_EQ(reopened.integerForKey("i"), -42);
    EXPECT_DOUBLE_EQ(reopened.doubleForKey("d"), 2.5);
    EXPECT_TRUE(reopened.boolForKey("b"));
    EXPECT_EQ(reopened.stringForKey("s"), "a, b = c");
}

TEST(UserDefaultsConversionTest, TypedReadsConvert) {
    // One stored value and what each typed read must make of it. Text may have spaces around a
    // number: " 2.75 " reads as 2.75 and as the integer 2, cut towards zero, while the text keeps
    // its spaces. 1e400 is beyond a double, so it has no number and reads as 0 and false. 1e300
    // fits a double but not an integer, which stops at INT64_MAX. The word "true" is a flag
    // without being a number.
    struct Case {
        DefaultsValue value;
        std::optional<double> number;
        std::int64_t integer;
        bool flag;
        std::string text;
    };
    const Case cases[] = {
        {std::string("3333"), 3333.0, 3333, true, "3333"},
        {std::string(" 2.75 "), 2.75, 2, true, " 2.75 "},
        {std::string("9223372036854775807"), 9223372036854775807.0, INT64_MAX, true, "9223372036854775807"},
        {std::string("1e400"), std::nullopt, 0, false, "1e400"},
        {std::string("host.example"), std::nullopt, 0, false, "host.example"},
        {std::string("true"), std::nullopt, 0, true, "true"},
        {std::string(""), std::nullopt, 0, false, ""},
        {std::int64_t(-7), -7.0, -7, true, "-7"},
        {9.1, 9.1, 9, true, "9.1"},
        {1e300, 1e300, INT64_MAX, true, "1e+300"},
        {false, 0.0, 0, false, "false"},
    };
    QTemporaryDir dir;
    UserDefaults store((dir.path() + "/c.conf").toStdString());
    for (const Case& c : cases) {
        SCOPED_TRACE(UserDefaults::stringFromValue(c.value));
        // setObject() keeps the type of the value, so the reads convert the variant itself and not
        // text read back from the file. Each case overwrites the same key.
        store.setObject("k", c.value);
        EXPECT_EQ(store.numberForKey("k"), c.number);
        EXPECT_EQ(store.integerForKey("k"), c.integer);
        EXPECT_EQ(store.boolForKey("k"), c.flag);
        EXPECT_EQ(store.stringForKey("k"), c.text);
    }
}

TEST_F(UserDefaultsTest, ObserverGetsTheNewValueOnTheChangingThreadUntilItEnds) {
    UserDefaults store(path);
    store.registerDefaults({{"FramesPerSecond", std::int64_t(60)}});
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> calls;
    auto observation = store.observe("FramesPerSecond", [&](const std::string& key, const DefaultsValue& value) {
        EXPECT_EQ(key, "FramesPerSecond");
        // A callback may read the store it was called from, and finds the new value already in
        // place.
        EXPECT_EQ(store.objectForKey(key), value) << "the change was not stored before the call";
        std::scoped_lock guard(mutex);
        calls.emplace_back(UserDefaults::stringFromValue(value), std::this_thread::get_id());
    });
    // writerId needs no lock: the writer thread sets it, and the test reads it after join().
    std::thread::id writerId;
    Thread writer([&] {
        writerId = std::this_thread::get_id();
        store.setInteger("FramesPerSecond", 30);
        store.setInteger("PixelsForMotion", 5);   // another key: not reported
        store.removeObject("FramesPerSecond");    // reports the fallback
    });
    writer.start();
    writer.join();
    // From here on the observer is gone, so the change to 90 must leave the count at two.
    observation.reset();
    store.setInteger("FramesPerSecond", 90);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "30");
    EXPECT_EQ(calls[1].first, "60");
    EXPECT_EQ(calls[0].second, writerId);
    EXPECT_EQ(calls[1].second, writerId);
}

TEST_F(UserDefaultsTest, EndingAnObservationWaitsForACallbackRunningElsewhere) {
    UserDefaults store(path);
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    std::atomic<int> nestedCalls{0};
    std::atomic<bool> callbackDone{false};
    // Tells a nested call from the first one. Each thread has its own copy starting at 0, so only
    // changes made inside the running callback count as nested.
    thread_local int depth = 0;
    // The first call keeps running until the observation is being ended, which
    // it notices when its own nested change is no longer delivered to it.
    auto observation = store.observe("k", [&](const std::string&, const DefaultsValue&) {
        if (depth > 0) {
            ++nestedCalls;
            return;
        }
        {
            std::scoped_lock guard(mutex);
            entered = true;
        }
        changed.notify_all();
        ++depth;
        // Each round sets "k" from inside the callback. While the observation lives, that change
        // calls the lambda again at depth 1 and raises nestedCalls, say from 5 to 6, so the loop
        // goes on. Once reset() has begun on the main thread the nested call is withheld, the
        // count stays as it was, and the loop ends. This needs a set to the same value 2 to be
        // reported too.
        for (;;) {
            int before = nestedCalls;
            store.setInteger("k", 2);
            if (nestedCalls == before) break;
        }
        --depth;
        callbackDone = true;
    });
    Thread writer([&] { store.setInteger("k", 1); });
    writer.start();
    {
        std::unique_lock guard(mutex);
        // Without this wait the observation could end before the writer's change, and the callback
        // would never run.
        changed.wait(guard, [&] { return entered; });
    }
    observation.reset();
    // Copied before join(): once the writer has finished, the flag would be true even if reset()
    // had not waited.
    bool doneWhenEnded = callbackDone;
    writer.join();
    EXPECT_TRUE(doneWhenEnded) << "the observation ended while its callback still ran";
}

TEST_F(UserDefaultsTest, CallbackMayEndItsOwnObservation) {
    UserDefaults store(path);
    ObservationRef observation;
    int calls = 0;
    observation = store.observe("k", [&](const std::string&, const DefaultsValue&) {
        ++calls;
        // Here the callback runs on the very thread that ends the observation, so reset() must not
        // wait for it to finish; that would hang.
        observation.reset();
    });
    store.setInteger("k", 1);
    store.setInteger("k", 2);
    EXPECT_EQ(calls, 1);
}

TEST_F(UserDefaultsTest, BindingTakesTheValueAtOnceThenEveryChange) {
    UserDefaults store(path);
    store.registerDefaults({{"PixelsForMotion", 3.0}});
    std::vector<double> applied;
    auto binding = store.bind("PixelsForMotion", [&](const DefaultsValue& value) {
        // -1 stands for a value that is not a number, so a wrong type shows up as a failed
        // comparison.
        applied.push_back(UserDefaults::numberFromValue(value).value_or(-1));
    });
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], 3.0);
    // 4.5 is exact as a float, so it can be compared for equality after widening to double.
    store.setFloat("PixelsForMotion", 4.5f);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1], 4.5);
    // No value at all: no first call.
    int unsetCalls = 0;
    auto unset = store.bind("Unset", [&](const DefaultsValue&) { ++unsetCalls; });
    EXPECT_EQ(unsetCalls, 0);
}

TEST(UserDefaultsResourceTest, RegistersTheApplicationDefaults) {
    QTemporaryDir dir;
    UserDefaults store((dir.path() + "/r.conf").toStdString());
    // Name and type form the resource path, as ":/NoSuchDefaults.plist" below shows. The expected
    // values are those of the application's own defaults and must change along with them.
    ASSERT_TRUE(store.registerDefaultsFromResource("UserDefaults", "plist"));
    EXPECT_EQ(store.stringForKey("OSCTargetHost"), "127.0.0.1");
    EXPECT_EQ(store.integerForKey("OSCTargetPort"), 3333);
    EXPECT_EQ(store.integerForKey("FlashXMLServerPort"), 3000);
    EXPECT_EQ(store.doubleForKey("PixelsForMotion"), 3.0);
    EXPECT_EQ(store.integerForKey("FramesPerSecond"), 60);

    ScopedLogCapture log;
    EXPECT_FALSE(store.registerDefaultsFromResource("NoSuchDefaults", "plist"));
    EXPECT_TRUE(log.contains(":/NoSuchDefaults.plist")) << "the failure was not logged";
}

TEST(UserDefaultsStandardTest, LivesUnderTheConfigFolder) {
    // TestMain points XDG_CONFIG_HOME at a private folder.
    UserDefaults& standard = UserDefaults::standard();
    EXPECT_EQ(&standard, &UserDefaults::standard());
    standard.setString("StandardProbe", "x");
    // Forces the probe value out, so that the file is there to be found.
    ASSERT_TRUE(standard.synchronize());
    QString file = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Brenvo/BrenvoTUIO.conf";
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    // The standard store is shared by the whole process, so the probe is taken out again for the
    // tests that follow.
    standard.removeObject("StandardProbe");
}

} // namespace

// A file that cannot be written (its folder is a regular file: refused even
// to root) is reported by the setter; the value still answers for this run.
TEST_F(UserDefaultsTest, ASetterAnswersWhetherTheChangeReachedTheFile) {
    QFile blocker(dir.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults unwritable((dir.path() + "/blocker/settings.conf").toStdString());
    EXPECT_FALSE(unwritable.setInteger("Port", 4000));
    // The failed write does not undo the change in memory.
    EXPECT_EQ(unwritable.integerForKey("Port"), 4000);
    EXPECT_FALSE(unwritable.synchronize());

    UserDefaults writable(path);
    EXPECT_TRUE(writable.setString("Host", "a.example"));
    // No synchronize() comes between the set and this read: a setter that answers true has already
    // written the file.
    EXPECT_NE(fileText().find("a.example"), std::string::npos);
}
