// The shipped program's replacement raisers of the C++ library's errors, linked as the program
// links them: each refusal still arrives as a std::exception with the library's own text, so the
// error report says the same. Prints one line per case; exit code 1 when any differs.
#include "Layout.h"
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* what;
    std::function<void()> run;
    const char* expected;  // what() of the exception caught
};

} // namespace

int main() {
    using vcl::layout::PanelClientRect;
    using vcl::layout::Scale;
    const Case cases[] = {
        {"a text taken from beyond its end", [] { std::wstring(L"abc").substr(5); },
         "%s: __pos (which is %zu) > this->size() (which is %zu)"},
        {"a vector reserved past its largest size",
         [] {
             std::vector<int> v;
             v.reserve(v.max_size() + 1);
         },
         "vector::reserve"},
        {"a text made from a null pointer",
         [] {
             const wchar_t* none = nullptr;
             std::wstring text(none);
         },
         "basic_string: construction from null is not valid"},
        {"a scale to no dpi", [] { Scale(1, 0, 96); }, "Scale: dpi must be positive"},
        {"a scale past an int", [] { Scale(2'000'000'000, 3, 2); }, "Scale: result does not fit an int"},
        {"a negative bevel", [] { PanelClientRect(10, 10, -1); }, "PanelClientRect: negative bevel width"},
        {"an allocation that cannot be made", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
    };
    int failed = 0;
    for (const Case& c : cases) {
        const char* got = "no exception";
        std::string kept;
        try {
            c.run();
        } catch (const std::exception& e) {
            kept = e.what();
            got = kept.c_str();
        }
        const bool ok = std::strcmp(got, c.expected) == 0;
        failed += !ok;
        std::printf("%s %s: \"%s\"%s%s%s\n", ok ? "ok  " : "FAIL", c.what, got, ok ? "" : ", expected \"",
                    ok ? "" : c.expected, ok ? "" : "\"");
    }
    return failed ? 1 : 0;
}
