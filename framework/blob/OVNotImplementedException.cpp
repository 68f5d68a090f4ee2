/*
 * Builds the exception's text by filling a localised format with the type and operation names,
 * then delegating to the private constructor, which keeps the reason and prefixes it with kName
 * for what().
 */
#include "framework/blob/OVNotImplementedException.h"

#include "platform/Localization.h"

namespace {

std::string localizedReason(const std::string& typeName, const std::string& operationName) {
    return OVNotImplementedException::formatReason(platform::localizedString("NotImplementedExceptionReason", ""),
                                                   typeName, operationName);
}

} // namespace

OVNotImplementedException::OVNotImplementedException(const std::string& typeName, const std::string& operationName)
    : OVNotImplementedException(localizedReason(typeName, operationName), 0) {}

// The base class is initialised before _reason, so the text is copied into the message while still
// whole and only then moved.
OVNotImplementedException::OVNotImplementedException(std::string reason, int)
    : std::logic_error(std::string(kName) + ": " + reason), _reason(std::move(reason)) {}

std::string OVNotImplementedException::formatReason(const std::string& format, const std::string& first,
                                                    const std::string& second) {
    // One pass, so that an argument containing a placeholder is never expanded.
    const std::string* sequential[] = {&first, &second};
    std::size_t nextSequential = 0;
    std::string text;
    text.reserve(format.size() + first.size() + second.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        char next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (format[i] == '%' && (next == '1' || next == '2')) {
            text += next == '1' ? first : second;
            ++i;
        } else if (format[i] == '%' && next == '@' && nextSequential < 2) {
            // Only "%@" advances the counter: "%@ %1 %@" with A and B gives "A A B". A third "%@"
            // stays in the text.
            text += *sequential[nextSequential++];
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}
