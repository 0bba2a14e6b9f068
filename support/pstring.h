// Length-prefixed strings of code page 437 characters: a length byte and room
// for N characters, N + 1 bytes in memory, as every record and form field keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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

    // A longer value keeps its first N characters; the bytes after the text
    // are zeroed so that a written record carries nothing stale.
    void Assign(std::string_view text) {
        std::size_t n = text.size() < N ? text.size() : N;
        if (n > 0) std::memmove(Chars, text.data(), n);
        std::memset(Chars + n, 0, N - n);
        Length = static_cast<std::uint8_t>(n);
    }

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
        if (!Length) return;
        std::size_t n = text.size() < MaxLength ? text.size() : MaxLength;
        if (n > 0) std::memmove(Chars, text.data(), n);
        std::memset(Chars + n, 0, MaxLength - n);
        *Length = static_cast<std::uint8_t>(n);
    }
};

template <std::size_t N>
StringRef RefTo(PString<N>& s) {
    return StringRef{&s.Length, s.Chars, static_cast<std::uint8_t>(N)};
}
