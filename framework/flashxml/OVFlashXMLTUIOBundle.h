#pragma once
// The Flash XML form of a TUIO frame: one OSCPACKET element holding the TUIO
// 1.0 "/tuio/2Dcur" messages source, set (one per moving touch), alive and
// fseq, as MESSAGE elements with ARGUMENT children. No blanks or line breaks
// between elements, no XML declaration, values inserted unchanged (no
// escaping); floats as printf "%f".
//
// Any thread. The source message and the fseq template are built once,
// thread-safely, on first use; the source name is fixed by that first use.

#include "framework/blob/OVBlob.h"

#include <cstdint>
#include <string>

// The complete text of one frame. `host` and `port` name the server's local
// address; the envelope's TIME is the NTP time stamp of the moment of building.
std::string OVFlashXMLTUIOBundle(const OVBlobArray& activeBlobs, const OVBlobArray& movingBlobs,
                                 const std::string& host, std::uint16_t port, std::uint32_t fseq);
// The same with a given time stamp (seconds since 2001-01-01 UTC).
std::string OVFlashXMLTUIOBundle(const OVBlobArray& activeBlobs, const OVBlobArray& movingBlobs,
                                 const std::string& host, std::uint16_t port, std::uint32_t fseq, double timeStamp);

// The envelope with "%@" left where the body goes. The frame builder does not
// use it as a format: an address holding '%' cannot change the text.
std::string OVFlashXMLTUIOEnvelope(const std::string& localAddress, std::uint16_t port);
std::string OVFlashXMLTUIOEnvelope(const std::string& localAddress, std::uint16_t port, double timeStamp);
const std::string& OVFlashXMLTUIOSourceMessage();
std::string OVFlashXMLTUIOAliveMessage(const OVBlobArray& blobs);
std::string OVFlashXMLTUIOFrameSequenceMessage(std::uint32_t frameSequenceNumber);

// TIME of the envelope: the NTP time stamp of `date` as one 64-bit number.
std::uint64_t OVFlashXMLTUIOTimeStamp(double date);
