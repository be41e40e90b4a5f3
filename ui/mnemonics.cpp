/*
 * Chooses '&' mnemonic letters for texts, either for one text against a set of taken letters or
 * for a whole window's texts at once. MnemonicOf reads an existing mark. WithMnemonic, and the
 * first stage of WithMnemonics, pick greedily and favour word initials. WithMnemonics then shifts
 * letters along chains of texts so that a text left out can still get one. Only ASCII letters and
 * digits are chosen, compared in lower case.
 */
#include "ui/mnemonics.h"

#include <cctype>
#include <functional>
#include <map>

namespace ui {
namespace {

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool Markable(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

char MnemonicOf(std::string_view text) {
  // "&&" skips both bytes, so "Save && &Quit" yields 'q'; a lone '&' at the end marks nothing.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return Lower(text[i + 1]);
  }
  return 0;
}

std::string WithMnemonic(std::string_view text, std::string_view taken, char prefer) {
  std::string out(text);
  // Any '&', even just "&&", counts as a mark and leaves the text alone.
  if (MnemonicOf(text) || text.find('&') != std::string_view::npos) return out;
  auto free = [&](char c) { return Markable(c) && taken.find(Lower(c)) == std::string_view::npos; };
  auto mark = [&](size_t i) {
    out.insert(i, 1, '&');
    return out;
  };
  if (prefer) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (Lower(text[i]) == Lower(prefer) && free(text[i])) return mark(i);
    }
  }
  for (size_t i = 0; i < text.size(); ++i) {
    // An initial is the first byte or one after a non-alphanumeric; for "Save as" with taken "s"
    // the 'S' is taken, so the 'a' of "as" gets the mark: "Save &as".
    bool initial = i == 0 || !Markable(text[i - 1]);
    // Only ASCII: a byte of a multi-byte character is no letter of its own.
    if (initial && static_cast<unsigned char>(text[i]) < 0x80 && std::isalpha(text[i]) &&
        free(text[i])) {
      return mark(i);
    }
  }
  for (size_t i = 0; i < text.size(); ++i) {
    // Last resort: the first free ASCII letter or digit anywhere in the text.
    if (static_cast<unsigned char>(text[i]) < 0x80 && free(text[i])) return mark(i);
  }
  return out;
}

std::vector<std::string> WithMnemonics(const std::vector<std::string>& texts) {
  std::vector<std::string> out(texts);
  std::string taken;
  std::vector<bool> done(texts.size(), false);
  for (size_t i = 0; i < texts.size(); ++i) {
    // Texts with any '&' stay as they are, and their letter, if any, is reserved first so no other
    // text takes it.
    if (texts[i].find('&') == std::string::npos) continue;
    done[i] = true;
    if (char letter = MnemonicOf(texts[i])) taken += letter;
  }
  auto take = [&](size_t i, size_t at) {
    out[i].insert(at, 1, '&');
    taken += Lower(texts[i][at]);
    done[i] = true;
  };
  auto free_letter = [&](char c) {
    return static_cast<unsigned char>(c) < 0x80 && Markable(c) &&
           taken.find(Lower(c)) == std::string::npos;
  };
  // First initials, then other initials, then any letter.
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t i = 0; i < texts.size(); ++i) {
      const std::string& t = texts[i];
      for (size_t at = 0; !done[i] && at < t.size(); ++at) {
        bool initial = at == 0 || !Markable(t[at - 1]);
        // In pass 0 only the first non-blank character is tried, since the loop breaks after it.
        // Passes 0 and 1 accept letters only; pass 2 accepts digits too. Example: {"Open",
        // "Options"}: Open takes 'o' in pass 0 and Options gets 'p' in pass 2.
        bool first_word = t.find_first_not_of(' ') == at;
        bool wanted = pass == 0 ? first_word : pass == 1 ? initial : true;
        if (wanted && free_letter(t[at]) && (pass == 2 || std::isalpha(t[at]))) take(i, at);
        if (pass == 0 && first_word) break;
      }
    }
  }
  // A text whose letters all went to others gets one all the same if the others can make room:
  // a chain of moves (each text to another letter of its own) that ends at a free letter.
  std::vector<size_t> mark_at(texts.size(), std::string::npos);
  std::map<char, size_t> owner;  // letter -> text that holds it, for the texts marked here
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].find('&') != std::string::npos) continue;
    if (size_t at = out[i].find('&'); at != std::string::npos) {
      mark_at[i] = at;
      owner[Lower(texts[i][at])] = i;
    }
  }
  std::string fixed;  // letters of texts that came with their own mark
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].find('&') != std::string::npos) fixed += MnemonicOf(texts[i]);
  }
  std::string visited;
  // Searches depth-first for a chain of moves. Text i tries each letter that is neither fixed nor
  // visited in this search: a free letter ends the chain, while a held one first asks its holder
  // to move. visited stops cycles. Example: {"Ab", "A"}: "A" wants 'a', held by "Ab", which moves
  // to 'b', giving "A&b" and "&A".
  std::function<bool(size_t)> make_room = [&](size_t i) {
    const std::string& t = texts[i];
    for (size_t at = 0; at < t.size(); ++at) {
      if (static_cast<unsigned char>(t[at]) >= 0x80 || !Markable(t[at])) continue;
      const char letter = Lower(t[at]);
      if (fixed.find(letter) != std::string::npos || visited.find(letter) != std::string::npos)
        continue;
      visited += letter;
      auto held = owner.find(letter);
      // A letter the text itself holds is skipped, so a text being moved must find a different
      // one.
      if (held != owner.end() && (held->second == i || !make_room(held->second))) continue;
      owner[letter] = i;
      mark_at[i] = at;
      return true;
    }
    return false;
  };
  bool moved = false;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (done[i]) continue;
    visited.clear();
    if (make_room(i)) moved = done[i] = true;
  }
  // Marks are rebuilt from mark_at only when something moved, since a move can change the letter
  // of a text marked in the passes above.
  if (moved) {
    for (size_t i = 0; i < texts.size(); ++i) {
      if (texts[i].find('&') != std::string::npos || mark_at[i] == std::string::npos) continue;
      out[i] = texts[i];
      out[i].insert(mark_at[i], 1, '&');
    }
  }
  return out;
}

}  // namespace ui
