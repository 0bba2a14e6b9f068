// What the reader's tests share: a builder of application files (sound ones
// of each position, then damaged or odd at will), and appread run as a program with its standard output, standard error and
// exit status kept.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "record/layout.h"
#include "tests/support/files.h"

extern char** environ;

namespace reader_test {

namespace fs = std::filesystem;

inline constexpr std::size_t RecordStart = ApplicationSlotOffset, FileSize = ApplicationFileSize;

// An application file's bytes, made field by field through the layout.
class ApplicationBuilder {
public:
    ApplicationBuilder() : bytes_(FileSize, 0) {}

    ApplicationBuilder& Code(std::uint8_t code) { return Byte(RecordStart, code); }
    // A string's length byte and characters (code page 437 bytes).
    ApplicationBuilder& Set(RecordField field, std::string_view text) {
        const RecordFieldLayout& layout = LayoutOf(field);
        if (text.size() > layout.MaxLength) throw std::invalid_argument("longer than the field");
        std::size_t at = RecordStart + layout.Offset;
        bytes_[at] = static_cast<std::uint8_t>(text.size());
        std::copy(text.begin(), text.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at + 1));
        return *this;
    }
    ApplicationBuilder& Length(RecordField field, std::uint8_t length) {
        return Byte(RecordStart + LayoutOf(field).Offset, length);
    }
    ApplicationBuilder& Byte(std::size_t offset, std::uint8_t value) {
        bytes_.at(offset) = value;
        return *this;
    }
    // Cut short or made longer (with the filler byte).
    ApplicationBuilder& Resize(std::size_t size, std::uint8_t filler = 0) {
        bytes_.resize(size, filler);
        return *this;
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

    void WriteTo(const fs::path& path) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// A value that the field's picture takes, different for every field: digits
// for "#" positions, Y for "!", words for "*".
inline std::string ValueFor(const FormFieldLayout& field) {
    std::string picture = field.Picture;
    if (picture == "!") return "Y";
    std::string value;
    if (picture.find('#') != std::string::npos) {
        for (std::size_t i = 0; i < picture.size(); ++i)
            if (picture[i] == '#') value += static_cast<char>('0' + (field.Id + i) % 10);
        return value;
    }
    value = "answer " + std::to_string(field.Id) + " " + LayoutOf(field.Field).Name;
    return value.substr(0, picture.size());
}

// A sound application of the position: every field of its form filled.
inline ApplicationBuilder SoundApplication(const PositionLayout& position) {
    ApplicationBuilder builder;
    builder.Code(position.Code);
    for (const FormFieldLayout& field : position.Fields) builder.Set(field.Field, ValueFor(field));
    return builder;
}

inline std::string FileName(const PositionLayout& position, std::string_view acronym) {
    return std::string(position.Stem) + "." + std::string(acronym);
}

struct RunResult {
    std::string Out, Err;
    int Status = -1;  // the exit code; -1 when it did not exit
};

inline constexpr const char* SetPriv = "/usr/bin/setpriv";
// What runs appread as nobody (user and group 65534): for a test as root,
// whom no permission stops.
inline const std::vector<std::string> AsNobody = {SetPriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};

// appread with these arguments in the folder, standard input /dev/null, in
// the locale given (LC_ALL) and with TERM as given (empty: as the test's),
// everything else of the test's environment kept; started through
// wrapper's command where it has one (such as AsNobody).
inline RunResult RunAppread(const std::vector<std::string>& arguments, const fs::path& folder,
                            const std::string& locale = "C.UTF-8", const std::string& term = "",
                            const std::vector<std::string>& wrapper = {}) {
    ScratchFolder outputs;
    std::string out = (outputs.Path() / "out").string(), err = (outputs.Path() / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> words = wrapper;
    words.emplace_back(APPREAD_PATH);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables{"LC_ALL=" + locale};
    if (!term.empty()) variables.push_back("TERM=" + term);
    for (char** v = environ; *v; ++v) {
        std::string_view variable = *v;
        if (variable.starts_with("LC_ALL=") || (!term.empty() && variable.starts_with("TERM="))) continue;
        variables.emplace_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start appread");
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    RunResult result;
    result.Out = FileBytes(out);
    result.Err = FileBytes(err);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace reader_test
