#pragma once
// The fixed pieces of the Flash XML TUIO texts, split around the values that
// go between them: what the frame builders (OVFlashXMLTUIOBundle, the blob
// pieces, OVFlashXMLTUIOFrameWriter) write between the numbers and names.
// The names inside are the TUIO constants, checked at compile time.

#include "framework/tuio/OVTUIOConstants.h"

#include <string_view>

namespace OVFlashXMLTUIOPieces {

// <OSCPACKET ADDRESS="host" PORT="port" TIME="time">body</OSCPACKET>
inline constexpr std::string_view kEnvelopeHead = R"(<OSCPACKET ADDRESS=")";
inline constexpr std::string_view kEnvelopePort = R"(" PORT=")";
inline constexpr std::string_view kEnvelopeTime = R"(" TIME=")";
inline constexpr std::string_view kEnvelopeOpenEnd = R"(">)";
inline constexpr std::string_view kEnvelopeTail = "</OSCPACKET>";

// Head of every message: <MESSAGE NAME="/tuio/2Dcur"><ARGUMENT TYPE="s" VALUE="
inline constexpr std::string_view kMessageHead = R"(<MESSAGE NAME="/tuio/2Dcur"><ARGUMENT TYPE="s" VALUE=")";
inline constexpr std::string_view kMessageTail = "</MESSAGE>";

// set: head, session id, then five times kFloatHead and a float, kSetTail.
inline constexpr std::string_view kSetHead =
    R"(<MESSAGE NAME="/tuio/2Dcur"><ARGUMENT TYPE="s" VALUE="set" /><ARGUMENT TYPE="i" VALUE=")";
inline constexpr std::string_view kFloatHead = R"(" /><ARGUMENT TYPE="f" VALUE=")";
inline constexpr std::string_view kSetTail = R"(" /></MESSAGE>)";

// alive: head, per living touch kIntArgumentHead, id, kArgumentTail; kMessageTail.
inline constexpr std::string_view kAliveHead = R"(<MESSAGE NAME="/tuio/2Dcur"><ARGUMENT TYPE="s" VALUE="alive" />)";
inline constexpr std::string_view kIntArgumentHead = R"(<ARGUMENT TYPE="i" VALUE=")";
inline constexpr std::string_view kArgumentTail = R"(" />)";

// fseq: head, the frame number, kFrameSequenceTail.
inline constexpr std::string_view kFrameSequenceHead =
    R"(<MESSAGE NAME="/tuio/2Dcur"><ARGUMENT TYPE="s" VALUE="fseq" /><ARGUMENT TYPE="i" VALUE=")";
inline constexpr std::string_view kFrameSequenceTail = R"(" /></MESSAGE>)";

// source: head "source", then the name between these two.
inline constexpr std::string_view kSourceHead =
    R"(<MESSAGE NAME="/tuio/2Dcur"><ARGUMENT TYPE="s" VALUE="source" /><ARGUMENT TYPE="s" VALUE=")";
inline constexpr std::string_view kSourceTail = R"(" /></MESSAGE>)";

namespace detail {
// `piece` is kMessageHead followed by `word` and `rest`.
constexpr bool startsWithWord(std::string_view piece, std::string_view word, std::string_view rest) {
    return piece.substr(0, kMessageHead.size()) == kMessageHead &&
           piece.substr(kMessageHead.size(), word.size()) == word &&
           piece.substr(kMessageHead.size() + word.size()) == rest;
}
constexpr std::string_view kIntArgumentAfterWord = R"(" /><ARGUMENT TYPE="i" VALUE=")";
} // namespace detail

static_assert(kMessageHead.substr(15, kOVTUIOProfileAddressString.size()) == kOVTUIOProfileAddressString);
static_assert(detail::startsWithWord(kSetHead, kOVTUIOSetArgumentName, detail::kIntArgumentAfterWord));
static_assert(detail::startsWithWord(kAliveHead, kOVTUIOAliveArgumentName, R"(" />)"));
static_assert(detail::startsWithWord(kFrameSequenceHead, kOVTUIOFrameSequenceNumberArgumentName,
                                     detail::kIntArgumentAfterWord));
static_assert(detail::startsWithWord(kSourceHead, kOVTUIOSourceArgumentName, R"(" /><ARGUMENT TYPE="s" VALUE=")"));

} // namespace OVFlashXMLTUIOPieces
