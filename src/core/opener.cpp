#include "core/opener.hpp"

#include <algorithm>
#include <array>

#include "core/shell.hpp"
#include "core/text.hpp"

namespace korvalinde {
namespace {

// Tested in this order, as exact bytes.
constexpr std::array<std::string_view, 3> kAcceptedPrefixes = {"http://", "https://", "mailto:"};
constexpr std::string_view kMailtoPrefix = "mailto:";

bool hasPrefix(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Bytes that never stand raw in an address and that a handler's command line
// could take as a break, a quote or an escape.
bool mustEncode(unsigned char byte) {
  if (byte <= 0x20 || byte == 0x7F) return true;
  constexpr std::string_view kUnsafe = "\"<>`^{|}";
  return kUnsafe.find(static_cast<char>(byte)) != std::string_view::npos;
}

std::string percentEncodeUnsafe(std::string_view address) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(address.size());
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (mustEncode(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A header name as a mail program reads it: percent-decoded (an encoded '='
// ends it too), lower case, and without the spaces and NULs around it. A form
// decoder also reads '+' as a space.
std::string headerName(std::string_view field) {
  std::string name;
  for (std::size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (c == '%' && i + 2 < field.size() && hexValue(field[i + 1]) >= 0 && hexValue(field[i + 2]) >= 0) {
      c = static_cast<char>(hexValue(field[i + 1]) * 16 + hexValue(field[i + 2]));
      i += 2;
    } else if (c == '+') {
      c = ' ';
    }
    if (c == '=') break;
    name += asciiLower(c);
  }
  constexpr std::string_view kBlank{" \t\r\n\v\f\0", 7};
  const std::size_t first = name.find_first_not_of(kBlank);
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(kBlank) - first + 1);
}

bool namesAttachment(std::string_view field) {
  const std::string name = headerName(field);
  return name == "attach" || name == "attachment";
}

// Mail programs differ in what ends a header field, so every one of these
// does, and a mailto: address has no fragment that any of them respects.
constexpr std::string_view kFieldEnds = "&?#;";

// Several mail programs attach the local file that such a field names. Every
// field after the first '?' is read. Where one is dropped, so are the empty
// ones; the others keep their own separator, except that the first one kept
// follows the '?'. Filtering the result again finds the same fields and drops
// nothing.
std::string withoutAttachmentFields(std::string_view address) {
  const std::size_t query = address.find('?');
  if (query == std::string_view::npos) return std::string{address};
  std::string out{address.substr(0, query)};
  bool dropped = false;
  bool first = true;
  for (std::size_t start = query; start < address.size();) {
    const std::size_t end = std::min(address.find_first_of(kFieldEnds, start + 1), address.size());
    const std::string_view field = address.substr(start + 1, end - start - 1);
    if (namesAttachment(field)) {
      dropped = true;
    } else if (!field.empty()) {
      out += first ? '?' : address[start];
      out += field;
      first = false;
    }
    start = end;
  }
  return dropped ? out : std::string{address};
}

}  // namespace

std::optional<std::string> externalAddress(std::string_view address) {
  bool accepted = false;
  for (const std::string_view prefix : kAcceptedPrefixes) {
    if (hasPrefix(address, prefix)) {
      accepted = true;
      break;
    }
  }
  if (!accepted) return std::nullopt;
  // A NUL would cut the address short at the shell; such text is never opened.
  if (address.find('\0') != std::string_view::npos) return std::nullopt;
  std::string safe = percentEncodeUnsafe(address);
  if (hasPrefix(safe, kMailtoPrefix)) safe = withoutAttachmentFields(safe);
  return safe;
}

void openExternal(std::string_view address, SystemServices& system) {
  if (auto safe = externalAddress(address)) system.shellOpen(*safe);
}

MailNavigation mailNavigation(std::string_view address, bool userGesture) {
  if (!address.starts_with(kMailtoPrefix)) return MailNavigation::notMail;
  return userGesture ? MailNavigation::toMailProgram : MailNavigation::dropped;
}

void PageOpener::open(std::string_view address, WindowId from) {
  // Refused addresses and repeats cost nothing, so they cannot use up the burst.
  const auto safe = externalAddress(address);
  if (!safe) return;
  const SteadyTime at = limit_.now();
  for (const Opened& opened : recent_) {
    if (opened.from == from && opened.address == *safe && at - opened.at < kRepeatedOpenPeriod) return;
  }
  if (!limit_.take(at)) return;
  recent_[next_] = {from, *safe, at};
  next_ = (next_ + 1) % recent_.size();
  system_.shellOpen(*safe);
  // The moment lasts from when the shell is done: a repeat that waited for a
  // slow shell (Windows' may wait for the browser to start) is the same act.
  const SteadyTime done = limit_.now();
  for (Opened& opened : recent_) {
    if (opened.from == from && opened.address == *safe) opened.at = std::max(opened.at, done);
  }
}

}  // namespace korvalinde
