#pragma once
// The one exception of the framework, raised by an abstract operation that a
// subclass failed to implement: a programming error, never a run-time failure.

#include <stdexcept>
#include <string>

class OVNotImplementedException : public std::logic_error {
public:
    static constexpr const char* kName = "NotImplementedException";

    // The reason is the localised "NotImplementedExceptionReason" format with
    // the type name and the operation name, in this order.
    OVNotImplementedException(const std::string& typeName, const std::string& operationName);

    const char* name() const noexcept { return kName; }
    const std::string& reason() const noexcept { return _reason; }

    // Fills the format: "%1" becomes `first`, "%2" `second`; successive "%@"
    // become `first`, then `second`.
    static std::string formatReason(const std::string& format, const std::string& first, const std::string& second);

private:
    OVNotImplementedException(std::string reason, int);
    std::string _reason;
};
