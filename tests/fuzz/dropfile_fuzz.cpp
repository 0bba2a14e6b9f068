// Arbitrary bytes as a drop file of the format the first byte picks: the
// reader never reads past the text, and what it accepts is what a door
// can use (names of one line each, without NUL or tab, minutes none or no
// negative number); what it refuses names a line it needs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "door/dropfile.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool OneLineName(const std::string& name) { return name.find_first_of(std::string("\0\t\r\n", 4)) == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    DropFormat format = data[0] % 2 ? DropFormat::Door32 : DropFormat::DoorSys;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    DropFile drop;
    DropFileProblem problem;
    if (ParseDropFile(text, format, drop, problem)) {
        Require(OneLineName(drop.RealName) && OneLineName(drop.Alias));
        Require(!drop.MinutesLeft || *drop.MinutesLeft >= 0);
        Require(!drop.Handle || *drop.Handle >= 0);
        Require(drop.Handle.has_value() == (format == DropFormat::Door32 && drop.Comm != CommType::Local));
    } else {
        Require(problem.Line >= 1 && problem.Line <= 52 && !problem.Reason.empty());
    }
    return 0;
}
