#pragma once
// Base types of the component layer: the object root, events and the exception the layer raises.
#include "Win32.h"
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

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
    const char* what() const noexcept override { return utf8_.data(); }

private:
    std::wstring message_;
    std::vector<char> utf8_;  // with its terminating zero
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

// Plain decimal, with a minus sign when negative: no locale, no separators, no leading zeros.
// Written by hand, as std::to_wstring brings the C runtime's whole wide printf along.
template <class Int>
std::wstring IntToStr(Int value) {
    static_assert(std::is_integral_v<Int>);
    using U = std::make_unsigned_t<Int>;
    bool negative = value < 0;
    U magnitude = negative ? U(0) - U(value) : U(value);
    wchar_t digits[24];
    int n = 0;
    do {
        digits[n++] = wchar_t(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::wstring text;
    if (negative) text += L'-';
    while (n > 0) text += digits[--n];
    return text;
}

std::wstring Utf8ToWide(const char* text);
// A whole decimal integer with an optional sign that fits an int; anything else is false.
bool TryStrToInt(const std::wstring& text, int& value);
// UTF-8 with a terminating zero: the standard exceptions' kind of message text.
std::vector<char> WideToUtf8(const std::wstring& text);

// The message that the error report shows for whatever is being handled right now.
std::wstring MessageOf(std::exception_ptr error);

} // namespace vcl
