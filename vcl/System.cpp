/*
 * Converts text between UTF-8 and UTF-16, parses integers and builds the texts of exceptions. An
 * Exception keeps its message in both encodings, made once in its constructor, so what() has
 * nothing to convert; EOSError adds the system's text for an error code. MessageOf turns whatever
 * was thrown back into UTF-16.
 */
#include "System.h"
#include "Handle.h"

namespace vcl {

std::wstring Utf8ToWide(const char* text) {
    if (!text || !*text) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 0) {
        // Not UTF-8: the bytes are most likely in the ANSI code page.
        n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
        if (n > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
        return wide;
    }
    // n counts the terminating zero, as the length passed was -1: "abc" gives 4 and a string of 3.
    std::wstring wide(n - 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
    return wide;
}

std::vector<char> WideToUtf8(const std::wstring& text) {
    const int n = text.empty() ? 0
                               : WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    // The extra zero ends the text, since n excludes it here; empty or unconvertible text still
    // yields a single zero.
    std::vector<char> narrow(n > 0 ? n + 1 : 1, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), n, nullptr, nullptr);
    return narrow;
}

bool TryStrToInt(const std::wstring& text, int& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    if (i == text.size()) return false;
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        magnitude = magnitude * 10 + (text[i] - L'0');
        // Checked at every digit, so magnitude cannot overflow. 2147483648 passes here because
        // -2147483648 fits an int; without the minus, the test after the loop refuses it.
        if (magnitude > 2147483648LL) return false;
    }
    const long long result = negative ? -magnitude : magnitude;
    if (result > 2147483647LL) return false;
    value = int(result);
    return true;
}

Exception::Exception(std::wstring message) : message_(std::move(message)), utf8_(WideToUtf8(message_)) {}

static std::wstring SystemErrorText(DWORD error) {
    os::LocalText text;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(text.put()), 0, nullptr);
    std::wstring result = n && text ? std::wstring(text.get(), n) : L"error " + IntToStr(error);
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' '))
        result.pop_back();
    return result;
}

EOSError::EOSError(const wchar_t* operation, DWORD error)
    : Exception(std::wstring(operation) + L" failed: " + SystemErrorText(error)), ErrorCode(error) {}

std::wstring MessageOf(std::exception_ptr error) {
    try {
        // Exception derives from std::exception, so its handler comes first and returns the UTF-16
        // message directly. error must not be null.
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return Utf8ToWide(e.what());
    } catch (...) {
        return L"Unknown error";
    }
}

} // namespace vcl
