// What every address handed to the desktop must be. This is a second writing
// of the opener's filter (the same schemes, bytes and mailto: fields), kept
// apart from its code: the harnesses hold the two against each other, so a
// rule that both get wrong in the same way goes unseen here.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace korvalinde::fuzz {

// Stops the run with the input saved, as libFuzzer does for a crash.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

inline bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

inline bool acceptedScheme(std::string_view address) {
  return startsWith(address, "http://") || startsWith(address, "https://") || startsWith(address, "mailto:");
}

// A byte a handler's command line could take as a break, a quote or an escape.
inline bool unsafeByte(unsigned char byte) {
  return byte <= 0x20 || byte == 0x7F ||
         std::string_view{"\"<>`^{|}"}.find(static_cast<char>(byte)) != std::string_view::npos;
}

inline bool hasUnsafeByte(std::string_view address) {
  for (const char c : address) {
    if (unsafeByte(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

inline int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a mailto: address holds a field that a mail program could read as
// attach or attachment: any of & ? # ; after the first '?' ends a field, the
// name is percent-decoded up to '=', a raw '+' may be a space, blanks around it go.
inline bool hasAttachField(std::string_view address) {
  if (!startsWith(address, "mailto:")) return false;
  std::size_t at = address.find('?');
  while (at != std::string_view::npos && at < address.size()) {
    const std::size_t end = address.find_first_of("&?#;", at + 1);
    const std::string_view field = address.substr(at + 1, end == std::string_view::npos ? end : end - at - 1);
    std::string name;
    for (std::size_t i = 0; i < field.size(); ++i) {
      char c = field[i];
      if (c == '%' && i + 2 < field.size() && hexDigit(field[i + 1]) >= 0 && hexDigit(field[i + 2]) >= 0) {
        c = static_cast<char>(hexDigit(field[i + 1]) * 16 + hexDigit(field[i + 2]));
        i += 2;
      } else if (c == '+') {
        c = ' ';  // a raw '+' only: "%2B" is a plus sign
      }
      if (c == '=') break;
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      name += c;
    }
    const std::string_view blank{" \t\r\n\v\f\0", 7};
    const std::size_t first = name.find_first_not_of(blank);
    if (first != std::string::npos) {
      const std::string trimmed = name.substr(first, name.find_last_not_of(blank) - first + 1);
      if (trimmed == "attach" || trimmed == "attachment") return true;
    }
    at = end;
  }
  return false;
}

// Everything the desktop may be handed.
inline void requireSafeForTheShell(std::string_view address) {
  require(acceptedScheme(address), "only http, https and mailto reach the shell");
  require(!hasUnsafeByte(address), "no raw unsafe byte reaches the shell");
  require(!hasAttachField(address), "no attach field reaches the shell");
}

}  // namespace korvalinde::fuzz
