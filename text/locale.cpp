// The character set of the locale, and of the terminals that speak code
// page 437 whatever the locale says.
#include "text/locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

#include "text/ascii.h"

namespace {

// "UTF-8", "utf8" and "UTF8" are one set: compared in lower case without
// dashes and underscores.
std::string Plain(std::string_view name) {
    std::string plain;
    for (char c : name)
        if (c != '-' && c != '_') plain += LowerCase(c);
    return plain;
}

// The name of the locale that sets the character type: LC_ALL, LC_CTYPE or
// LANG, the first that is set and not empty.
std::string_view LocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "";
}

}  // namespace

Charset CharsetOfCodeset(const std::string& codeset) {
    std::string name = Plain(codeset);
    if (name == "utf8") return Charset::Utf8;
    if (name == "iso88591" || name == "latin1") return Charset::Latin1;
    if (name == "ibm437" || name == "cp437") return Charset::Cp437;
    return Charset::Ascii;
}

// Most locales say their character set in their name, as in "en_US.UTF-8"
// (so, too, one named but not installed, as often on a bare server reached
// over ssh), and the C locale is ASCII: the locale itself is loaded only
// for a name that does not say, since a loaded locale stays in memory (its
// character tables, some hundreds of kilobytes) for the whole run. The
// program's own character handling stays in the C locale: the locale is
// taken only for the question, and given back at once. (newlocale would
// spare that, but glibc's newlocale leaks the copy it makes of LOCPATH.)
std::string LocaleCodeset() {
    std::string_view name = LocaleName();
    if (name.empty() || name == "C" || name == "POSIX") return "";
    if (std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        name.remove_prefix(dot + 1);
        return std::string(name.substr(0, name.find('@')));
    }
    std::string before = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "") == nullptr) return "";
    std::string codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, before.c_str());
    return codeset;
}

bool SpeaksCp437(const char* term) {
    if (term == nullptr) return false;
    std::string_view name = term;
    return name == "ansi" || name.starts_with("ansi-bbs") || name.starts_with("ansi.sys") ||
           name.starts_with("pcansi") || name.starts_with("syncterm");
}

Charset TextCharset(const char* term) {
    return SpeaksCp437(term) ? Charset::Cp437 : CharsetOfCodeset(LocaleCodeset());
}
