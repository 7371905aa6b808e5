/*
 * Converts between UTF-8 and UTF-16 and prepares text for scripts and window titles. u16() and
 * jsonString() walk their input one sequence at a time: sequenceLength() validates first, and only
 * then are bytes decoded or copied. Malformed input becomes U+FFFD and the walk goes on. Surrogate
 * code points pass through u16() but are replaced by jsonString().
 */
#include "core/text.hpp"

#include <cstdint>

#include "core/constants.hpp"

namespace korvalinde {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid sequence starting at text[i], or 0. Surrogate code points
// (ED A0..BF xx) count as valid: they stand for a single UTF-16 code unit.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
  // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the end of
  // the text is rejected without reading beyond it.
  const auto at = [&](std::size_t k) -> unsigned char {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
  };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  // The second byte's range rules out overlong forms and values above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 80..9F would encode values below U+0800, which have a shorter form.
    if (lead == 0xE0) low = 0xA0;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!isContinuation(at(k))) return 0;
  }
  return length;
}

// Needs a nonzero length from sequenceLength() for the same position; nothing is checked again
// here.
std::uint32_t decode(std::string_view text, std::size_t i, std::size_t length) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i + k])); };
  switch (length) {
    case 1:
      return byte(0);
    case 2:
      return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

void appendUtf8(std::string& out, std::uint32_t c) {
  const auto put = [&](std::uint32_t v) { out.push_back(static_cast<char>(v)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | c >> 6);
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | c >> 12);
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | c >> 18);
    put(0x80 | (c >> 12 & 0x3F));
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

bool isSurrogateSequence(std::string_view text, std::size_t i, std::size_t length) {
  return length == 3 && static_cast<unsigned char>(text[i]) == 0xED && static_cast<unsigned char>(text[i + 1]) >= 0xA0;
}

}  // namespace

std::optional<std::u16string> u16(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  std::u16string out;
  // Enough for any input: no sequence gives more UTF-16 units than it has bytes.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = sequenceLength(text, i);
    if (length == 0) {
      out.push_back(kReplacement);
      // Skips just the one bad byte, so a valid sequence starting right after it is still found.
      ++i;
      continue;
    }
    const std::uint32_t c = decode(text, i, length);
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its lower ten, 0x200,
      // give DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    i += length;
  }
  return out;
}

std::string u8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      // The reverse of the split in u16(): D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
      // U+1F600.
      appendUtf8(out, 0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
      ++i;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string asciiLower(std::string_view text) {
  std::string lowered{text};
  for (char& c : lowered) c = asciiLower(c);
  return lowered;
}

std::string jsonString(std::string_view text) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = sequenceLength(text, i);
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    // sequenceLength() accepts surrogates, so they are caught separately; all three bytes become a
    // single U+FFFD, where a malformed byte is replaced on its own.
    if (length == 0 || isSurrogateSequence(text, i, length)) {
      appendUtf8(out, kReplacement);
      i += length == 0 ? 1 : length;
      continue;
    }
    if (c == '"' || c == '\\') {
      out.append(1, '\\').append(1, c);
    } else if (byte >= 8 && byte <= 13 && byte != 11) {  // \b \t \n \f \r; \v has no short form
      // Indexed by byte less 8, so a line feed (10) picks 'n'. The '?' only holds the place of 11,
      // which the condition excludes.
      out.append(1, '\\').append(1, "btn?fr"[byte - 8]);
    } else if (byte < 0x20) {
      out.append("\\u00").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
    } else {
      out.append(text, i, length);
    }
    i += length;
  }
  return out += '"';
}

std::string popupTitle(std::string_view pageTitle) {
  // Runs of white space and control characters (a title may hold line breaks
  // and tabs) become one space; none at either end.
  std::string title;
  bool space = false;
  for (const char c : pageTitle) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') {
      // The space is only noted here and written before the next visible character, so a trailing
      // run adds nothing; a leading run is dropped because the title is still empty. "\t a\n\nb "
      // becomes "a b".
      space = !title.empty();
      continue;
    }
    if (space) title += ' ';
    space = false;
    title += c;
  }
  if (title.empty()) return std::string{kProductName};
  title += kTitleSeparator;
  title += kProductName;
  return title;
}

}  // namespace korvalinde
