#pragma once
// A test's switch to a decimal-comma locale; the test target needs quillora_test_comma_locale().

#include <clocale>
#include <cstdlib>
#include <string>

namespace quillora::test {

// Switches the whole process to a locale whose decimal separator is a comma (the build makes
// one with localedef), and back to the old locale however the test ends.
struct TCommaLocale {
    std::string Old = std::setlocale(LC_ALL, nullptr);
    bool Active = false;
    TCommaLocale()
    {
        ::setenv("LOCPATH", QUILLORA_TEST_COMMA_LOCALE_DIR, 1);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
            if (std::setlocale(LC_ALL, name)) break;
        ::unsetenv("LOCPATH");
        Active = std::localeconv()->decimal_point == std::string(",");
    }
    ~TCommaLocale() { std::setlocale(LC_ALL, Old.c_str()); }
};

} // namespace quillora::test
