/*
 * Expands placeholders in one left-to-right pass; inserted arguments are never scanned again, so a
 * percent sign inside one stays literal.
 */
#include "framework/OVLocalizedFormat.h"

#include <cctype>

std::string OVFillLocalizedFormat(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size() + 32);
    std::size_t next = 0;  // next sequential argument
    // A missing argument becomes empty text.
    auto argument = [&](std::size_t index) { return index < args.size() ? args[index] : std::string(); };
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // A percent sign ending the format is kept as it is.
        if (c != '%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        char n = format[i + 1];
        if (n == '%') {
            out.push_back('%');
            ++i;
        } else if (n == '@' || n == 'd' || n == 'u') {
            out += argument(next++);
            ++i;
        } else if (n == 'h' && i + 2 < format.size() && (format[i + 2] == 'u' || format[i + 2] == 'd')) {
            out += argument(next++);
            i += 2;
        } else if (std::isdigit(static_cast<unsigned char>(n)) && n != '0') {
            // One digit only, and next stays put: "%2 %@" with {a, b} gives "b a", and "%12" gives
            // a followed by 2.
            out += argument(static_cast<std::size_t>(n - '1'));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}
