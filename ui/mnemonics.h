#pragma once
// Keyboard mnemonics (the letter after '&' that Alt reaches) for texts that were written
// without them: the window shows the text with the mark, the dialog's own text stays as it is.
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The letter a text marks with '&', in lower case; 0 when it marks none ("&&" is a plain '&').
char MnemonicOf(std::string_view text);

// `text` with a mark before a letter or digit not in `taken` (lower case letters): `prefer` when
// the text has it, else the first free initial of a word, else the first free letter. A text that
// marks one already comes back unchanged, and so does one without a free letter.
std::string WithMnemonic(std::string_view text, std::string_view taken, char prefer = 0);

// Mnemonics for a window's texts at once, unique among them: texts that mark a letter themselves
// keep it; then each text in turn takes the initial of its first word, then of another word, then
// any free letter, so that as many texts as can be are reached by their first letter. Earlier
// texts choose first. A text left without a free letter comes back unchanged.
std::vector<std::string> WithMnemonics(const std::vector<std::string>& texts);

}  // namespace ui
