#include "opener.hpp"

#include <array>

#include "shell.hpp"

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

// A header name as a mail program reads it: percent-decoded, lower case.
std::string decodedLowerName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '%' && i + 2 < name.size() && hexValue(name[i + 1]) >= 0 && hexValue(name[i + 2]) >= 0) {
      c = static_cast<char>(hexValue(name[i + 1]) * 16 + hexValue(name[i + 2]));
      i += 2;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out += c;
  }
  return out;
}

bool namesAttachment(std::string_view field) {
  const std::string name = decodedLowerName(field.substr(0, field.find('=')));
  return name == "attach" || name == "attachment";
}

// Several mail programs attach the local file that such a field names.
std::string withoutAttachmentFields(std::string_view address) {
  const std::size_t query = address.find('?');
  if (query == std::string_view::npos) return std::string{address};
  const std::size_t fragment = address.find('#', query);
  const std::string_view fields =
      address.substr(query + 1, fragment == std::string_view::npos ? std::string_view::npos : fragment - query - 1);
  std::string kept;
  bool dropped = false;
  for (std::size_t i = 0; i <= fields.size();) {
    std::size_t end = fields.find('&', i);
    if (end == std::string_view::npos) end = fields.size();
    const std::string_view field = fields.substr(i, end - i);
    if (namesAttachment(field)) {
      dropped = true;
    } else {
      kept.append(field).push_back('&');
    }
    i = end + 1;
  }
  if (!dropped) return std::string{address};
  if (!kept.empty()) kept.pop_back();  // the last '&'
  std::string out{address.substr(0, query)};
  if (!kept.empty()) out += '?' + kept;
  if (fragment != std::string_view::npos) out += address.substr(fragment);
  return out;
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

}  // namespace korvalinde
