// Which addresses belong to the web application. One rule for both programs:
// the shells report what their engine tells them (a new window's address, a
// sender's document, a failed navigation) and ask here what it means.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace korvalinde {

// The origin of an absolute hierarchical address ("scheme://host[:port]/..."),
// as the browser compares it: scheme and host in lower case, user information
// dropped, a default port (80 for http, 443 for https) left out. Nothing for
// an address without "//" authority (about:blank, data:, mailto:) or with an
// empty host.
std::optional<std::string> originOf(std::string_view address);

// True when the address has the origin of `application` (by default the
// program's application address).
bool isApplicationOrigin(std::string_view address, std::string_view application);
bool isApplicationOrigin(std::string_view address);

// What happens to a window a page asks for.
enum class NewWindowRoute {
  stay,            // opens in a window of the program: the application's origin, or about:blank to be scripted
  openExternally,  // goes to openExternal (which applies its own test); no window is made
  blocked,         // nothing opens: the user did not ask for it
};
// `userGesture`: the engine says the request came from the user's click or
// key press. Browsers block the popups nobody asked for; the engines leave
// that to the program (WebView2 switches its popup blocker off), so it is
// decided here, for windows of the program and the desktop's alike.
NewWindowRoute routeNewWindow(std::string_view address, bool userGesture);

// True when a link the user clicked, which the engine is about to follow in
// the window, leaves: an http or https address of neither the application's
// origin nor the origin of the page at `pageAddress`. Such a link goes to
// openExternal instead. For the links the page script cannot see (inside a
// closed shadow root); redirects and script navigations are not links.
bool linkLeavesWindow(std::string_view address, std::string_view pageAddress);

// What becomes of a link or file the user dropped on a window, where the
// engine would show it (a page that takes the drop itself keeps it). A drop
// is the user's own act, like a click, so it needs no gesture from the engine.
enum class DropRoute {
  show,            // the application's own page, shown in the program as a browser shows a dropped link
  openExternally,  // a link elsewhere (http, https, mailto): to openExternal, as a clicked one goes
  ignore,          // anything else, a local file above all: nothing happens, the page stays
};
DropRoute routeDrop(std::string_view address);

// A file: address. No page of the web application can go there (browsers
// refuse a web page's way to local files), so a window that is about to is
// showing a file the user dropped.
bool isLocalFile(std::string_view address);

// What becomes of such a link, decided before the engine starts anything:
// WebKit asks the same for a frame's navigations as for the window's and
// does not say which this one is, but the request's Referer names the
// document whose link it is (`referrer`; empty where that document's
// referrer policy leaves it out).
enum class ClickedLink {
  follow,     // it stays, whichever frame it is for
  toDesktop,  // it leaves whichever frame it is for, as the page script would send it: to openExternal
  // It leaves only if it loads the whole window: a frame's link to the
  // frame's own site (which the frame keeps, unless the link is aimed at the
  // window), or one of a document not known.
  toDesktopIfTopLevel,
};
ClickedLink clickedLink(std::string_view address, std::string_view pageAddress, std::string_view referrer);

}  // namespace korvalinde
