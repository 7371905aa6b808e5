// UTF-8 is the program's text; Windows calls take NUL-terminated UTF-16.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace korvalinde {

// UTF-8 to UTF-16. A surrogate code point written in UTF-8 form becomes that
// single code unit; each byte that is not part of a valid sequence becomes
// U+FFFD. Text holding a NUL yields nothing, because the result would be cut
// short at that NUL by every Windows call. c_str() gives the terminated form.
std::optional<std::u16string> u16(std::string_view text);

// UTF-16 from Windows back to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string u8(std::u16string_view text);

// ASCII letters in lower case, every other byte as it is: how schemes, hosts
// and header names compare, whatever the locale.
char asciiLower(char c);
std::string asciiLower(std::string_view text);

// `text` as a JSON string, which a script can also hold as a literal: quotes,
// backslashes and control characters escaped; what is not UTF-8 (a byte of
// no valid sequence, a surrogate code point) becomes U+FFFD, as in u16.
std::string jsonString(std::string_view text);

// The title of a window a page opened: its page's title, on one line, then
// the program's name, so that the windows can be told apart in the task bar;
// the program's name alone for a page without a title.
std::string popupTitle(std::string_view pageTitle);

}  // namespace korvalinde
