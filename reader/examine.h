// An application file as the reader sees it: its record's fields read from
// the file's bytes as far as the file holds them, and what is wrong with it
// (damage) or odd about it (notes), each at its byte offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/layout.h"

// A file's bytes up to the end of the application slot, and its whole size.
struct FileContents {
    std::span<const std::uint8_t> Head;  // the first min(Size, 1944) bytes
    std::size_t Size = 0;
};

struct Finding {
    std::size_t Offset;  // in the file
    bool Damage;         // false: a note, the file is sound
    std::string What;
};

// The file holds at least the position code: there is a record to show.
bool HoldsRecord(const FileContents& file);

// The record's position code, when the file holds it.
std::optional<std::uint8_t> PositionCode(const FileContents& file);

// The text of a string field, its characters in code page 437: the first
// min(length, maximum) characters; nothing when the file ends before the
// last of them.
std::optional<std::string_view> FieldText(const FileContents& file, const RecordFieldLayout& field);

// The part of a file's name after its last "/".
std::string_view BaseName(std::string_view path);

// Every finding of a file named path, in the order of the bytes concerned.
std::vector<Finding> Examine(std::string_view path, const FileContents& file);

bool AnyDamage(const std::vector<Finding>& findings);
