#pragma once
// A title shortened to a number of UTF-16 units without parting a character.
#include "Win32.h"
#include <string>

// The first `most` units of `text`, or one fewer when the cut would part a surrogate pair: half an
// emoji is drawn as a broken character. A lone surrogate that the text itself has stays.
inline std::wstring CutBetweenCharacters(const std::wstring& text, size_t most) {
    if (text.size() <= most) return text;
    const bool partsPair = most > 0 && IS_SURROGATE_PAIR(text[most - 1], text[most]);
    return text.substr(0, partsPair ? most - 1 : most);
}
