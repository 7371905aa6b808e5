#include "core/origin.hpp"

#include "core/config.hpp"
#include "core/text.hpp"

namespace korvalinde {

std::optional<std::string> originOf(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0 || address.substr(colon + 1, 2) != "//") return std::nullopt;
  const std::string scheme = asciiLower(address.substr(0, colon));
  std::string_view authority = address.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  std::string_view host = authority;
  std::string_view port;
  // The last colon outside an IPv6 literal's brackets starts the port.
  if (const std::size_t portColon = authority.rfind(':');
      portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
    host = authority.substr(0, portColon);
    port = authority.substr(portColon + 1);
  }
  if (host.empty()) return std::nullopt;
  if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) port = {};
  std::string origin = scheme + "://" + asciiLower(host);
  if (!port.empty()) origin.append(":").append(port);
  return origin;
}

bool isApplicationOrigin(std::string_view address, std::string_view application) {
  const auto origin = originOf(address);
  // Without the first test, two addresses that both lack an origin would compare equal.
  return origin && origin == originOf(application);
}

bool isApplicationOrigin(std::string_view address) { return isApplicationOrigin(address, kApplicationAddress); }

NewWindowRoute routeNewWindow(std::string_view address, bool userGesture) {
  if (!userGesture) return NewWindowRoute::blocked;
  // A window opened empty (or as about:blank) is one the opener fills or
  // sends somewhere itself; it stays so that window.open returns it.
  if (address.empty() || address == "about:blank") return NewWindowRoute::stay;
  return isApplicationOrigin(address) ? NewWindowRoute::stay : NewWindowRoute::openExternally;
}

bool linkLeavesWindow(std::string_view address, std::string_view pageAddress) {
  const auto origin = originOf(address);
  if (!origin || (origin->rfind("http://", 0) != 0 && origin->rfind("https://", 0) != 0)) return false;
  // A page without an origin, such as about:blank, differs from every link, so only the
  // application's own links stay there.
  return !isApplicationOrigin(address) && origin != originOf(pageAddress);
}

DropRoute routeDrop(std::string_view address) {
  if (isApplicationOrigin(address)) return DropRoute::show;
  const auto origin = originOf(address);
  const bool web = origin && (origin->starts_with("http://") || origin->starts_with("https://"));
  return web || asciiLower(address.substr(0, 7)) == "mailto:" ? DropRoute::openExternally : DropRoute::ignore;
}

bool isLocalFile(std::string_view address) { return asciiLower(address.substr(0, 5)) == "file:"; }

ClickedLink clickedLink(std::string_view address, std::string_view pageAddress, std::string_view referrer) {
  if (!linkLeavesWindow(address, pageAddress)) return ClickedLink::follow;
  if (const auto referringOrigin = originOf(referrer)) {
    return originOf(address) == referringOrigin ? ClickedLink::toDesktopIfTopLevel : ClickedLink::toDesktop;
  }
  // By default an https document names none to an http address, and an
  // https page holds no http document (a frame of one is blocked as mixed
  // content): such a link is foreign to whichever document holds it.
  if (address.starts_with("http:") && pageAddress.starts_with("https:")) return ClickedLink::toDesktop;
  return ClickedLink::toDesktopIfTopLevel;
}

}  // namespace korvalinde
