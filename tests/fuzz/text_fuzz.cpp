// u16 and u8: no NUL gets through, valid text makes the round trip, and
// whatever UTF-16 comes back from Windows becomes valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text.hpp"
#include "properties.hpp"

using namespace korvalinde;

namespace {

// Strict UTF-8 without surrogate code points: the text u8(u16(x)) gives back unchanged.
bool roundTrips(std::string_view text) {
  // Each pass judges one whole sequence at `i` and then steps over it, so `i` stands on a lead
  // byte at the top of the loop. Empty text skips the loop and counts as valid.
  for (std::size_t i = 0; i < text.size();) {
    // Past the end this gives 0, which is no continuation byte, so a cut-off sequence fails the
    // ordinary checks: for E2 82, at(2) is 0 and 0 & 0xC0 is not 0x80.
    const auto at = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
    const unsigned lead = at(0);
    std::size_t length = 0;
    // Bounds of the second byte. Four lead bytes narrow them, to keep out overlong forms (E0, F0),
    // surrogates (ED) and values above U+10FFFF (F4).
    unsigned low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // Stray continuation bytes 80 to BF, the overlong leads C0 and C1, and F5 and up.
      return false;
    }
    if (length > 1 && (at(1) < low || at(1) > high)) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if ((at(k) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text{reinterpret_cast<const char*>(data), size};
  const auto wide = u16(text);
  const bool hasNul = text.find('\0') != std::string_view::npos;
  fuzz::require(wide.has_value() != hasNul, "u16 yields nothing exactly for text with a NUL");
  if (wide) {
    fuzz::require(wide->find(u'\0') == std::u16string::npos, "no NUL in u16's result");
    if (roundTrips(text)) fuzz::require(u8(*wide) == text, "u8(u16(x)) == x for valid text");
  }
  // The same bytes as UTF-16 from Windows.
  const std::u16string units(reinterpret_cast<const char16_t*>(data), size / 2);
  // An odd last byte is left out of `units`, as size / 2 rounds down.
  const std::string narrow = u8(units);
  fuzz::require(roundTrips(narrow), "u8 always gives valid UTF-8");
  if (const auto back = u16(narrow); back && units.find(u'\0') == std::u16string::npos) {
    bool paired = true;
    for (std::size_t i = 0; i < units.size(); ++i) {
      const char16_t u = units[i];
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        // Steps over the low half, which would otherwise count as a lone surrogate on the next
        // pass.
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        paired = false;
      }
    }
    // A lone surrogate has no valid UTF-8 form, so such input cannot come back unchanged and is
    // not compared.
    if (paired) fuzz::require(*back == units, "u16(u8(y)) == y for UTF-16 without lone surrogates");
  }
  return 0;
}
