// Length-prefixed strings of code page 437 characters: a length byte and room
// for N characters, N + 1 bytes in memory, as every record and form field keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The one way text goes into a length-prefixed string of room characters: a
// longer value keeps its first room characters, and the bytes after the text
// are zeroed so that a written record carries nothing stale.
inline void AssignChars(std::uint8_t& length, char* chars, std::size_t room, std::string_view text) {
    std::size_t n = text.size() < room ? text.size() : room;
    if (n > 0) std::memmove(chars, text.data(), n);
    std::memset(chars + n, 0, room - n);
    length = static_cast<std::uint8_t>(n);
}

template <std::size_t N>
struct PString {
    static_assert(N >= 1 && N <= 255, "a string holds 1 to 255 characters");
    static constexpr std::size_t MaxLength = N;

    std::uint8_t Length = 0;
    char Chars[N] = {};

    PString() = default;
    PString(const char* text) { Assign(std::string_view(text)); }
    PString(std::string_view text) { Assign(text); }
    template <std::size_t M>
    PString(const PString<M>& other) { Assign(other.Text()); }

    PString& operator=(std::string_view text) { Assign(text); return *this; }
    PString& operator=(const char* text) { Assign(std::string_view(text)); return *this; }
    template <std::size_t M>
    PString& operator=(const PString<M>& other) { Assign(other.Text()); return *this; }

    void Assign(std::string_view text) { AssignChars(Length, Chars, N, text); }

    std::string_view Text() const { return std::string_view(Chars, Length <= N ? Length : N); }
    std::string Str() const { return std::string(Text()); }
    std::size_t Size() const { return Text().size(); }
    bool Empty() const { return Length == 0; }

    // Characters are counted from 1, as the screens and pictures count them.
    char At(std::size_t position) const { return Chars[position - 1]; }
};

// The general string of the system: at most 255 characters.
using ShortString = PString<255>;

template <std::size_t N, std::size_t M>
bool operator==(const PString<N>& a, const PString<M>& b) { return a.Text() == b.Text(); }
template <std::size_t N>
bool operator==(const PString<N>& a, std::string_view b) { return a.Text() == b; }

// A reference to a caller's string of any maximum length: where the form
// engine copies a field back to. Writing through it never passes MaxLength.
struct StringRef {
    std::uint8_t* Length = nullptr;
    char* Chars = nullptr;
    std::uint8_t MaxLength = 0;

    bool Bound() const { return Length != nullptr; }
    std::string_view Text() const {
        if (!Length) return {};
        std::size_t n = *Length <= MaxLength ? *Length : MaxLength;
        return std::string_view(Chars, n);
    }
    void Assign(std::string_view text) const {
        if (Length) AssignChars(*Length, Chars, MaxLength, text);
    }
};

template <std::size_t N>
StringRef RefTo(PString<N>& s) {
    return StringRef{&s.Length, s.Chars, static_cast<std::uint8_t>(N)};
}
