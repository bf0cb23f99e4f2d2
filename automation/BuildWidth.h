#pragma once
// What differs between the 64-bit and the 32-bit build, written once and chosen by pointer width.
// The templates take the width as a parameter so both forms are tested in the 64-bit test run.
#include "Win32.h"
#include "System.h"
#include <cstdint>
#include <string>
#include <limits>
#include <optional>
#include <type_traits>

namespace buildwidth {

inline constexpr bool k64 = sizeof(void*) == 8;

// The "Handle" column: a signed 64-bit decimal in the 64-bit build, unsigned 32-bit in the other.
using HandleInt = std::conditional_t<k64, std::int64_t, std::uint32_t>;

// The owner query differs in name only, and Windows' headers choose the name: GetWindowLongPtrW
// is GetWindowLongW in the 32-bit build. Both read the same slot, -8.
inline constexpr int kOwnerIndex = GWLP_HWNDPARENT;
static_assert(kOwnerIndex == -8);

inline constexpr int kInputSize = sizeof(INPUT);
static_assert(!k64 || sizeof(INPUT) == 40, "INPUT is 40 bytes in the 64-bit build");
static_assert(k64 || sizeof(INPUT) == 28, "INPUT is 28 bytes in the 32-bit build");

template <class Int>
std::wstring HandleText(Int value) {
    return vcl::IntToStr(value);
}

// Reads back what HandleText wrote; anything else, out of range values included, gives nothing.
template <class Int>
std::optional<Int> ParseHandleText(const std::wstring& text) {
    static_assert(std::is_integral_v<Int>);
    using U = std::make_unsigned_t<Int>;
    size_t i = 0;
    bool negative = false;
    if (std::is_signed_v<Int> && i < text.size() && text[i] == L'-') { negative = true; ++i; }
    if (i == text.size()) return std::nullopt;
    U limit = negative ? U(U(1) << (sizeof(Int) * 8 - 1)) : U(std::numeric_limits<Int>::max());
    U magnitude = 0;
    for (; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c < L'0' || c > L'9') return std::nullopt;
        U digit = U(c - L'0');
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    return negative ? Int(U(0) - magnitude) : Int(magnitude);
}

inline std::wstring WindowHandleText(HWND window) {
    return HandleText(static_cast<HandleInt>(reinterpret_cast<std::uintptr_t>(window)));
}

inline HWND WindowFromHandleText(const std::wstring& text) {
    auto value = ParseHandleText<HandleInt>(text);
    return value ? reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*value)) : nullptr;
}

} // namespace buildwidth
