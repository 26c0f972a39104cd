// The DMM resource as the operator types it in the Select DMM prompts, and the DMM number the
// in-house card kinds take from it. Pure text handling, without the menu around it.
#pragma once

#include <string>

// A DMM number of the in-house cards: a whole number from 0 up, nothing else.
bool parse_card_number(const std::string& text, int* number);

// Why a typed answer is refused as the new resource ("" when it is taken). `answer` is already
// trimmed and not empty; `cardNumber` asks for a DMM number of the in-house cards.
std::string dmm_resource_refusal(const std::string& answer, bool cardNumber, const std::string& current);

// The DMM number of `resource`: the decimal number it begins with (blanks skipped), 0..1000; -1
// when it begins with none.
int inhouse_dmm_number(const char* resource);
