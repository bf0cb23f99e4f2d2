// The shipped program's own raisers of the C++ library's errors: a string or vector grown past
// its largest size, a position beyond the end, a null text, and the layout's refusals. The
// library's versions build std::length_error and its kin, whose message is a copy-on-write
// std::string: linking them pulls in both whole std::string instantiations, more than a third of
// the program. These raise a std::exception that is caught and reported the same way, with the
// same text (the texts are literals). The tests link the library's own.
#include <exception>
#include <new>

namespace {

class LibraryError : public std::exception {
public:
    explicit LibraryError(const char* message) noexcept : message_(message) {}
    const char* what() const noexcept override { return message_; }

private:
    const char* message_;
};

} // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_length_error(const char* message) { throw LibraryError(message); }
void __throw_logic_error(const char* message) { throw LibraryError(message); }
void __throw_invalid_argument(const char* message) { throw LibraryError(message); }
void __throw_overflow_error(const char* message) { throw LibraryError(message); }
// The format's numbers are left out: the text names the operation that was refused.
void __throw_out_of_range_fmt(const char* format, ...) { throw LibraryError(format); }

} // namespace std
