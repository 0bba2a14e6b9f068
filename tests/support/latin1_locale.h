// A Latin-1 locale of a test's own, made with localedef into a scratch
// folder that LOCPATH names; its name does not say its character set, so
// that only the locale itself can tell it.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/files.h"

class Latin1LocaleFolder {
public:
    static constexpr const char* Name = "latin";
    static constexpr const char* Missing = "localedef could not make a Latin-1 locale (the locales package is needed)";

    Latin1LocaleFolder() {
        std::string command = "localedef -i en_US -f ISO-8859-1 '" + (folder_.Path() / Name).string() +
                              "' >/dev/null 2>&1";
        int status = std::system(command.c_str());
        // localedef warns with status 1 and still writes the locale.
        made_ = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 1 &&
                std::filesystem::exists(folder_.Path() / Name / "LC_CTYPE");
    }

    bool Made() const { return made_; }
    // The value for LOCPATH.
    std::string Folder() const { return folder_.Path().string(); }

private:
    ScratchFolder folder_;
    bool made_ = false;
};
