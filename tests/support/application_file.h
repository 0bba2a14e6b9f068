// The application that a file holds, read through the record's own layout:
// slot 1 copied into an ApplicationRecord, its fields read by name.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "app/application.h"
#include "record/layout.h"

// The record in slot 1 of an application file's bytes; what the file lacks
// of it reads as zeros.
inline ApplicationRecord ApplicationInFile(std::string_view bytes) {
    ApplicationRecord record{};
    if (bytes.size() > ApplicationSlotOffset) {
        std::size_t size = std::min(bytes.size() - ApplicationSlotOffset, sizeof record);
        std::memcpy(&record, bytes.data() + ApplicationSlotOffset, size);
    }
    return record;
}

// The text of one string field of a record, within its maximum.
inline std::string FieldText(ApplicationRecord record, RecordField field) {
    return std::string(FieldRef(record, LayoutOf(field)).Text());
}
