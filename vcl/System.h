#pragma once
// Base types of the component layer: the object root, events and the exception the layer raises.
#include "Win32.h"
#include <exception>
#include <functional>
#include <string>

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// The layer's own error: the message is kept as UTF-16, as the error report shows it.
class Exception : public std::exception {
public:
    explicit Exception(std::wstring message);
    const std::wstring& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::wstring message_;
    std::string utf8_;
};

// A system call failed; the message carries the call and the system's error text.
class EOSError : public Exception {
public:
    EOSError(const wchar_t* operation, DWORD error);
    DWORD ErrorCode;
};

// A control or image list could not get the resources it needs.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

std::wstring Utf8ToWide(const char* text);
// A whole decimal integer with an optional sign that fits an int; anything else is false.
bool TryStrToInt(const std::wstring& text, int& value);
std::string WideToUtf8(const std::wstring& text);

// The message that the error report shows for whatever is being handled right now.
std::wstring MessageOf(std::exception_ptr error);

} // namespace vcl
