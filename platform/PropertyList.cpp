// The XML property-list reader of the user-defaults store. Accepted: a <plist>
// root holding one <dict> of <key> entries with <string>, <integer>, <real>,
// <true/> or <false/> values. Anything else (nested containers, dates, data,
// duplicate or empty keys, numbers out of range, broken XML or encoding) is
// rejected as a whole with a reason, so a bad file never registers half its
// values. QXmlStreamReader resolves no external entities and limits entity
// expansion.

#include "platform/UserDefaults.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cmath>

namespace platform {
namespace {

constexpr qint64 kMaximumFileSize = 16 * 1024 * 1024;

class PlistParser {
public:
    explicit PlistParser(const QByteArray& bytes) : _xml(bytes) {}

    std::optional<DefaultsDictionary> parse(std::string* error) {
        DefaultsDictionary result;
        bool ok = readDocument(result);
        if (ok && _xml.hasError()) ok = fail(xmlError());
        if (!ok) {
            if (error != nullptr) *error = _error;
            return std::nullopt;
        }
        return result;
    }

private:
    bool fail(const std::string& reason) {
        if (_error.empty()) _error = reason + " (line " + std::to_string(_xml.lineNumber()) + ")";
        return false;
    }

    // The text of the current element, which must hold nothing but text. An
    // entity the document does not define (possible with an external DTD,
    // which is never loaded) is an error rather than silently dropped.
    std::optional<QString> readText() {
        QString text;
        for (;;) {
            _xml.readNext();
            if (_xml.hasError()) return failedText(xmlError());
            if (_xml.isEndElement()) return text;
            if (_xml.isCharacters()) text += _xml.text();
            else if (_xml.isEntityReference()) return failedText("undefined entity &" + _xml.name().toString().toStdString() + ";");
            else if (_xml.isStartElement()) return failedText("unexpected <" + _xml.name().toString().toStdString() + "> inside a value");
        }
    }

    std::optional<QString> failedText(const std::string& reason) {
        fail(reason);
        return std::nullopt;
    }

    std::string xmlError() const { return "malformed XML: " + _xml.errorString().toStdString(); }

    // Moves to the next start or end element; text between elements must be blank.
    bool nextToken() {
        while (!_xml.atEnd()) {
            _xml.readNext();
            if (_xml.hasError()) return fail(xmlError());
            if (_xml.isStartElement() || _xml.isEndElement()) return true;
            if (_xml.isEntityReference()) return fail("undefined entity &" + _xml.name().toString().toStdString() + ";");
            if (_xml.isCharacters() && !_xml.isWhitespace()) return fail("unexpected text \"" + _xml.text().toString().left(40).toStdString() + "\"");
        }
        return fail("unexpected end of document");
    }

    bool readDocument(DefaultsDictionary& result) {
        if (!nextToken()) return false;
        if (!_xml.isStartElement() || _xml.name() != QLatin1String("plist")) return fail("the root element is not <plist>");
        if (!nextToken()) return false;
        if (!_xml.isStartElement() || _xml.name() != QLatin1String("dict")) return fail("the property list does not hold a <dict>");
        if (!readDict(result)) return false;
        if (!nextToken()) return false;
        if (!_xml.isEndElement()) return fail("more than one value in <plist>");
        // Nothing but comments and blanks may follow the root.
        while (!_xml.atEnd()) {
            _xml.readNext();
            if (_xml.hasError()) return _xml.error() == QXmlStreamReader::PrematureEndOfDocumentError || fail(xmlError());
            if (_xml.isStartElement() || (_xml.isCharacters() && !_xml.isWhitespace())) return fail("content after </plist>");
        }
        return true;
    }

    bool readDict(DefaultsDictionary& result) {
        for (;;) {
            if (!nextToken()) return false;
            if (_xml.isEndElement()) return true;   // </dict>
            if (_xml.name() != QLatin1String("key")) return fail("expected <key>, found <" + _xml.name().toString().toStdString() + ">");
            auto keyText = readText();
            if (!keyText) return false;
            std::string key = keyText->toStdString();
            if (key.empty()) return fail("empty key");
            if (result.count(key) != 0) return fail("duplicate key \"" + key + "\"");
            if (!nextToken()) return false;
            if (!_xml.isStartElement()) return fail("key \"" + key + "\" has no value");
            auto value = readValue(key);
            if (!value) return false;
            result.emplace(key, std::move(*value));
        }
    }

    std::optional<DefaultsValue> readValue(const std::string& key) {
        const QString type = _xml.name().toString();
        const std::string where = " for key \"" + key + "\"";
        if (type == QLatin1String("true") || type == QLatin1String("false")) {
            auto inner = readText();
            if (!inner) return std::nullopt;
            if (!inner->trimmed().isEmpty()) return failed(("<" + type + "> must be empty").toStdString() + where);
            return DefaultsValue(type == QLatin1String("true"));
        }
        if (type != QLatin1String("string") && type != QLatin1String("integer") && type != QLatin1String("real"))
            return failed(("unsupported value type <" + type + ">").toStdString() + where);
        auto content = readText();
        if (!content) return std::nullopt;
        const QString& text = *content;
        if (type == QLatin1String("string")) return DefaultsValue(text.toStdString());
        bool ok = false;
        if (type == QLatin1String("integer")) {
            qlonglong number = text.trimmed().toLongLong(&ok);
            if (!ok) return failed(("\"" + text.left(40) + "\" is not a 64-bit integer").toStdString() + where);
            return DefaultsValue(std::int64_t(number));
        }
        double number = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number)) return failed(("\"" + text.left(40) + "\" is not a finite real").toStdString() + where);
        return DefaultsValue(number);
    }

    std::optional<DefaultsValue> failed(const std::string& reason) {
        fail(reason);
        return std::nullopt;
    }

    QXmlStreamReader _xml;
    std::string _error;
};

} // namespace

std::optional<DefaultsDictionary> UserDefaults::parsePropertyList(const std::string& xml, std::string* error) {
    return PlistParser(QByteArray::fromStdString(xml)).parse(error);
}

std::optional<DefaultsDictionary> UserDefaults::readPropertyList(const std::string& path, std::string* error) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error != nullptr) *error = "cannot open " + path + ": " + file.errorString().toStdString();
        return std::nullopt;
    }
    if (file.size() > kMaximumFileSize) {
        if (error != nullptr) *error = path + " is larger than 16 MiB";
        return std::nullopt;
    }
    std::string reason;
    auto result = PlistParser(file.readAll()).parse(&reason);
    if (!result && error != nullptr) *error = path + ": " + reason;
    return result;
}

} // namespace platform
