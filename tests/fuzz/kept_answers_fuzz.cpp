// Arbitrary bytes as the record of answers a page kept over a reload (its
// tab's storage can be changed by hand), given to the next form of each
// position: every field it fills holds only characters its places take as
// they are, within the field's width, and the answers fill that form alone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/application.h"
#include "forms/editing.h"
#include "forms/lineentry.h"
#include "record/layout.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Typed into the field key by key, the value stays as it is.
bool Taken(const FormFieldLayout& field, std::string_view value) {
    std::string masks = MaskCharacters(field.Picture);
    for (std::size_t k = 0; k < value.size(); ++k)
        if (k >= masks.size() || StoredUnder(masks[k], static_cast<std::uint8_t>(value[k])) != static_cast<std::uint8_t>(value[k]))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ApplicationRecord kept{};
    std::memcpy(&kept, data, std::min(size, sizeof kept));
    for (const PositionLayout& position : PositionLayouts) {
        ClearApplication();
        PresetAnswers(kept);
        FillCallerNames(position.Code);
        for (const FormFieldLayout& field : position.Fields) {
            std::string_view value = FieldRef(Application, LayoutOf(field.Field)).Text();
            Require(value.size() <= std::strlen(field.Picture));
            Require(value.empty() || Taken(field, value));
        }
        ClearApplication();
        FillCallerNames(position.Code);
        for (const RecordFieldLayout& field : RecordStrings) Require(FieldRef(Application, field).Text().empty());
    }
    return 0;
}
