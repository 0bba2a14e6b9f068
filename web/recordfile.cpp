// The record file of the console services in the browser: the records are
// gathered in memory, and the whole file is handed to the page when it is
// closed, which offers it as a download under the file's own name. There
// is no file system to leave a half-written file in.
#include <cstring>
#include <string>
#include <vector>

#include "support/recordfile.h"
#include "web/page.h"

namespace {

struct RecordFileState {
    bool Open = false;
    std::string Name;
    std::uint16_t RecordSize = 0;
    std::size_t Position = 0;
    std::vector<std::uint8_t> Bytes;
};
RecordFileState File;

// The download is named as the program names the file, without a folder.
std::string BaseName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// An earlier download of the same name is the browser's to keep or rename.
bool CreateRecordFile(const std::string& name, std::uint16_t recordSize, EarlierFile) {
    File = RecordFileState{};
    File.Open = true;
    File.Name = BaseName(name);
    File.RecordSize = recordSize;
    return true;
}

bool SeekRecord(std::uint32_t record) {
    if (!File.Open) return false;
    File.Position = static_cast<std::size_t>(record) * File.RecordSize;
    return true;
}

// Bytes before a record that was never written read 0, as in a file.
bool WriteRecord(const void* record) {
    if (!File.Open) return false;
    std::size_t end = File.Position + File.RecordSize;
    if (File.Bytes.size() < end) File.Bytes.resize(end, 0);
    std::memcpy(File.Bytes.data() + File.Position, record, File.RecordSize);
    File.Position = end;
    return true;
}

// No name is ever taken: each download is a file of its own.
RecordFileOutcome CloseRecordFile() {
    RecordFileOutcome outcome;
    if (!File.Open) {
        outcome.Reason = "the file was not made";
        return outcome;
    }
    PageOfferFile(File.Name.c_str(), File.Bytes.data(), static_cast<int>(File.Bytes.size()));
    File = RecordFileState{};
    outcome.Written = true;
    return outcome;
}
