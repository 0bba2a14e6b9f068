// The characters of a picture mask, which the form's fields are made of and
// which the reader of application files lays a stored value back through:
// each mask character stands for one character of the value, every other
// character of the picture is shown as itself.
#pragma once

namespace Picture {
constexpr char Numeric = '#';     // a digit, or - . E e
constexpr char Alphabetic = '@';  // a letter, the space or , . : ;
constexpr char Any = '*';         // any printable character
constexpr char Upper = '!';       // any printable character, turned to upper case
}  // namespace Picture

// Whether a picture character stands for content.
constexpr bool IsMaskChar(char pictureChar) {
    return pictureChar == Picture::Numeric || pictureChar == Picture::Alphabetic || pictureChar == Picture::Any ||
           pictureChar == Picture::Upper;
}
