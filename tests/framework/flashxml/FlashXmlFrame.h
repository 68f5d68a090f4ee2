#pragma once
// Reads one Flash XML TUIO text with a real XML parser (QXmlStreamReader).

#include <QString>
#include <QXmlStreamReader>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace flash_test {

struct XmlMessage {
    std::string name;
    std::vector<std::pair<std::string, std::string>> arguments;  // (TYPE, VALUE)
};

struct XmlFrame {
    std::string address;
    std::string port;
    std::string time;
    std::vector<XmlMessage> messages;

    // The frame number of the fseq message, or -1.
    long long fseq() const {
        for (const auto& m : messages) {
            if (m.arguments.size() == 2 && m.arguments[0].second == "fseq") return std::stoll(m.arguments[1].second);
        }
        return -1;
    }
    // The first argument of every message, in order ("source", "set", ...).
    std::vector<std::string> shape() const {
        std::vector<std::string> out;
        for (const auto& m : messages) out.push_back(m.arguments.empty() ? "" : m.arguments[0].second);
        return out;
    }
};

// The frame, or nothing when the text is not one well-formed OSCPACKET
// element of MESSAGE elements of ARGUMENT elements.
inline std::optional<XmlFrame> parseXmlFrame(const std::string& text) {
    QXmlStreamReader reader(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    XmlFrame frame;
    int depth = 0;
    while (!reader.atEnd()) {
        auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            auto name = reader.name().toString();
            auto attributes = reader.attributes();
            if (depth == 1 && name == "OSCPACKET") {
                frame.address = attributes.value("ADDRESS").toString().toStdString();
                frame.port = attributes.value("PORT").toString().toStdString();
                frame.time = attributes.value("TIME").toString().toStdString();
            } else if (depth == 2 && name == "MESSAGE") {
                frame.messages.push_back({attributes.value("NAME").toString().toStdString(), {}});
            } else if (depth == 3 && name == "ARGUMENT" && !frame.messages.empty()) {
                frame.messages.back().arguments.emplace_back(attributes.value("TYPE").toString().toStdString(),
                                                             attributes.value("VALUE").toString().toStdString());
            } else {
                return std::nullopt;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::Characters && !reader.isWhitespace()) {
            return std::nullopt;
        }
    }
    if (reader.hasError() || depth != 0 || frame.messages.empty()) return std::nullopt;
    return frame;
}

} // namespace flash_test
