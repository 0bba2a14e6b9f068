// The input loop of a running form: one KeyCode at a time, edits through the
// picture or moves along the links, until F10, Esc or a link of 0.
#pragma once

#include <cstdint>

#include "input/keys.h"

extern const char EraseQuestion[];  // "Erase all entries!  Are you sure? (Y/N)"

void Run_Form(std::uint8_t startField);
void Handle_Key();
void Move_To_Field(std::uint8_t target);
void Finish_Form();
void Erase_All_Fields();
