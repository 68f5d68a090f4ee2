/*
 * Feeds property list texts and files to UserDefaults and checks what comes back: a dictionary of
 * typed values, or no result and a reason. Most texts are a short body that plist() wraps in the
 * XML prologue and root element. Accepted input is one flat dictionary of strings, integers, reals
 * and booleans, and a single bad entry makes the whole input fail.
 */
#include "platform/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The body goes directly inside the root element, so a case about the root itself has to pass its
// text without this helper.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" + body + "</plist>\n";
}

TEST(PropertyListTest, ReadsADictionaryOfEveryValueType) {
    std::string error;
    auto dictionary = UserDefaults::parsePropertyList(plist(
        "<dict><!-- fallbacks -->"
        "<key>Host</key><string>127.0.0.1</string>"
        "<key>Port</key><integer>3333</integer>"
        "<key>Rate</key><real>9.1</real>"
        "<key>On</key><true/><key>Off</key><false/>"
        "<key>Text</key><string>Kein Ger\xC3\xA4t &amp; more</string>"
        "<key>Empty</key><string/>"
        "</dict>"), &error);
    ASSERT_TRUE(dictionary) << error;
    // Port is spelled as a 64-bit integer and the texts as std::string, to match the types the
    // parser stores. The entity &amp; has become a plain &, and the empty element is an empty
    // text, not a missing key.
    const DefaultsDictionary expected{
        {"Host", std::string("127.0.0.1")}, {"Port", std::int64_t(3333)}, {"Rate", 9.1},
        {"On", true}, {"Off", false}, {"Text", std::string("Kein Ger\xC3\xA4t & more")}, {"Empty", std::string()}};
    EXPECT_EQ(*dictionary, expected);
    // An empty dictionary is a valid result, distinct from the missing result of a failed parse.
    // The error argument may be left out.
    EXPECT_EQ(UserDefaults::parsePropertyList(plist("<dict/>")), DefaultsDictionary{});
}

TEST(PropertyListTest, RejectsMalformedInputWithAReason) {
    // The cases cover broken XML, a wrong tree shape and bad values. The huge integer is beyond 64
    // bits, which end near 9.2e18, and 1e999 is beyond a double, which ends near 1.8e308. The
    // binary case gives its length, 4 control bytes plus 8 characters, because its leading zero
    // byte would otherwise end the text at once.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not XML", "key = value"},
        {"unclosed", plist("<dict><key>a</key><string>x</string>")},
        {"root is not plist", "<dict><key>a</key><string>x</string></dict>"},
        {"array instead of dict", plist("<array><string>x</string></array>")},
        {"two roots", plist("<dict/><dict/>")},
        {"nested dict", plist("<dict><key>a</key><dict><key>b</key><integer>1</integer></dict></dict>")},
        {"array value", plist("<dict><key>a</key><array/></dict>")},
        {"date value", plist("<dict><key>a</key><date>2001-01-01T00:00:00Z</date></dict>")},
        {"duplicate key", plist("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>")},
        {"empty key", plist("<dict><key></key><integer>1</integer></dict>")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"value without key", plist("<dict><integer>1</integer></dict>")},
        {"text in dict", plist("<dict>stray<key>a</key><integer>1</integer></dict>")},
        {"huge integer", plist("<dict><key>a</key><integer>99999999999999999999999</integer></dict>")},
        {"integer with fraction", plist("<dict><key>a</key><integer>1.5</integer></dict>")},
        {"huge real", plist("<dict><key>a</key><real>1e999</real></dict>")},
        {"not a real", plist("<dict><key>a</key><real>fast</real></dict>")},
        {"element inside string", plist("<dict><key>a</key><string>x<b/>y</string></dict>")},
        {"true with content", plist("<dict><key>a</key><true>yes</true></dict>")},
        {"content after plist", plist("<dict/>") + "<dict/>"},
        {"undefined entity", plist("<dict><key>a</key><string>&bogus;</string></dict>")},
        {"invalid UTF-8", plist("<dict><key>a</key><string>\xFF\xFE\xC3</string></dict>")},
        {"binary junk", std::string("\0\1\2\3bplist00", 12)},
    };
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        // Fresh for each case, so a text found in it must come from this parse.
        std::string error;
        EXPECT_FALSE(UserDefaults::parsePropertyList(input, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(PropertyListTest, MissingOrMalformedFileRegistersNothing) {
    QTemporaryDir dir;
    std::string error;
    EXPECT_FALSE(UserDefaults::readPropertyList((dir.path() + "/missing.plist").toStdString(), &error));
    EXPECT_NE(error.find("missing.plist"), std::string::npos) << error;

    QString bad = dir.path() + "/bad.plist";
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The valid key a comes before the bad b, so this shows that entries already read are not
    // handed out when a later one fails.
    file.write(QByteArray::fromStdString(plist("<dict><key>a</key><integer>1</integer><key>b</key><array/></dict>")));
    // Closing writes out buffered data, so the reader below sees the full text.
    file.close();
    error.clear();
    EXPECT_FALSE(UserDefaults::readPropertyList(bad.toStdString(), &error));
    EXPECT_NE(error.find("key \"b\""), std::string::npos) << error;
}

} // namespace
