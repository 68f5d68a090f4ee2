// The direct Flash XML frame writer against OVFlashXMLTUIOBundle(): the same
// frame must give the same text, whatever the frame holds and whatever came
// before it.

#include "framework/flashxml/OVFlashXMLTUIOBundle.h"
#include "framework/flashxml/OVFlashXMLTUIOFrameWriter.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "tests/framework/tuio/TUIOTestFrames.h"

#include <string>
#include <vector>

namespace {

class OVFlashXMLTUIOFrameWriterTest : public tuio_test::ScreenFixture {};

// One writer for the whole table, so that every frame follows one of another
// size; addresses and ports of every kind, a long address among them.
TEST_F(OVFlashXMLTUIOFrameWriterTest, EveryFrameOfTheTableGivesTheBundleText) {
    struct Server {
        std::string host;
        std::uint16_t port;
    };
    const Server servers[] = {{"0.0.0.0", 3000}, {"", 0}, {R"(a"&b %@ %s <x>)", 65535}, {std::string(3000, '7'), 1}};
    OVFlashXMLTUIOFrameWriter writer;
    std::size_t row = 0;
    for (const tuio_test::TestFrame& frame : tuio_test::frameTable()) {
        const Server& server = servers[row++ % std::size(servers)];
        SCOPED_TRACE(frame.name + ", address of " + std::to_string(server.host.size()) + " characters");
        std::string model =
            OVFlashXMLTUIOBundle(frame.living, frame.moved, server.host, server.port, frame.frameNumber, frame.time);
        EXPECT_EQ(writer.writeFrame(frame.living, frame.moved, server.host, server.port, frame.frameNumber,
                                    frame.time),
                  model);
        EXPECT_EQ(writer.textWithTerminator(), model + '\0');
    }
}

// The values form gives the same text as the blobs it was computed from, and
// a writer made with a name writes the source message the model writes.
TEST_F(OVFlashXMLTUIOFrameWriterTest, ValuesFormAndSourceNameMatchTheBlobForm) {
    OVBlobArray blobs = tuio_test::makeFrame(9);
    std::vector<std::int32_t> ids;
    std::vector<OVTUIOValues> values;
    for (const OVBlobRef& blob : blobs) {
        ids.push_back(blob->label()->intLabel());
        values.push_back(OVBlobTUIO::tuioValues(*blob));
    }
    OVFlashXMLTUIOFrameWriter writer(OVTUIOConstantsSourceName());
    std::string fromValues(writer.writeFrameWithValues(ids, values, "10.0.0.1", 3333, 17, 44.5));
    EXPECT_EQ(fromValues, OVFlashXMLTUIOBundle(blobs, blobs, "10.0.0.1", 3333, 17, 44.5));

    OVFlashXMLTUIOFrameWriter named(R"(N"&<me %@)");
    std::string_view text = named.writeFrame({}, {}, "h", 1, 2, 0.0);
    EXPECT_NE(text.find(R"(<ARGUMENT TYPE="s" VALUE="source" /><ARGUMENT TYPE="s" VALUE="N"&<me %@" /></MESSAGE>)"),
              std::string_view::npos)
        << "the name is inserted unchanged";
}

} // namespace
