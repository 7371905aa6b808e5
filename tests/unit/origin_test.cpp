/*
 * Checks how an address is reduced to its origin and what is then decided by comparing origins.
 * originOf gives scheme, host and port in one normal form, or nothing for an address without a web
 * host. The other tests cover the choices made for new windows, clicked links and dropped items:
 * stay in the program, go to the desktop, or do nothing. Most build their addresses from
 * kApplicationAddress, so they hold for whatever address is configured, as long as it has no
 * trailing slash.
 */
#include "core/origin.hpp"

#include <gtest/gtest.h>

#include "core/config.hpp"

namespace korvalinde {
namespace {

TEST(Origin, OfAddressesAsTheBrowserComparesThem) {
  const struct {
    std::string_view address;
    std::optional<std::string> origin;
  } cases[] = {
      {"https://example.org", "https://example.org"},
      {"https://Example.ORG/a/b?q#f", "https://example.org"},
      {"HTTPS://example.org/", "https://example.org"},
      {"https://example.org:443/x", "https://example.org"},
      {"http://example.org:80", "http://example.org"},
      {"https://example.org:8443/", "https://example.org:8443"},
      {"http://127.0.0.1:47613/page", "http://127.0.0.1:47613"},
      {"https://user:pw@example.org/", "https://example.org"},
      {"https://example.org@evil.example/", "https://evil.example"},
      {"https://example.org?x=@evil.example", "https://example.org"},
      {"https://example.org#@evil.example", "https://example.org"},
      {"https://example.org\\@evil.example", "https://example.org"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"http://[::1]/", "http://[::1]"},
      {"about:blank", std::nullopt},
      {"mailto:a@example.org", std::nullopt},
      {"data:text/html,x", std::nullopt},
      {"https://", std::nullopt},
      {"https:///path", std::nullopt},
      {"//example.org", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(originOf(c.address), c.origin);
  }
}

TEST(Origin, ApplicationOriginNeedsSchemeHostAndPortAlike) {
  constexpr std::string_view app = "https://app.example";
  EXPECT_TRUE(isApplicationOrigin("https://app.example/inbox?id=1", app));
  EXPECT_TRUE(isApplicationOrigin("https://APP.example:443", app));
  EXPECT_FALSE(isApplicationOrigin("http://app.example/", app));
  EXPECT_FALSE(isApplicationOrigin("https://app.example:8443/", app));
  EXPECT_FALSE(isApplicationOrigin("https://app.example.evil.example/", app));
  EXPECT_FALSE(isApplicationOrigin("https://sub.app.example/", app));
  EXPECT_FALSE(isApplicationOrigin("about:blank", app));
}

TEST(Origin, NewWindowsOpenOnlyWhenTheUserAskedTheApplicationsInTheProgramOthersOutside) {
  const std::string app{kApplicationAddress};
  // The route says only where a window belongs, not whether the shell will get the address:
  // "javascript:alert(1)" is sent outside here, and externalAddress refuses it there.
  const struct {
    std::string address;
    NewWindowRoute withGesture;
  } cases[] = {
      {"", NewWindowRoute::stay},
      {"about:blank", NewWindowRoute::stay},
      {app + "/compose", NewWindowRoute::stay},
      {"https://other.example/", NewWindowRoute::openExternally},
      {"mailto:a@example.org", NewWindowRoute::openExternally},
      {"about:srcdoc", NewWindowRoute::openExternally},
      {"javascript:alert(1)", NewWindowRoute::openExternally},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(routeNewWindow(c.address, true), c.withGesture);
    // Without a gesture each address is blocked, the application's own and the empty one included.
    EXPECT_EQ(routeNewWindow(c.address, false), NewWindowRoute::blocked);
  }
}

TEST(Origin, AClickedLinkLeavesOnlyForNeitherTheApplicationNorThePagesOwnOrigin) {
  const std::string app{kApplicationAddress};
  const std::string signIn = "https://sign-in.example/login";
  // A link leaves when it is a web address whose origin is neither the application's nor that of
  // the page. An empty page has no origin to match, so a link to another site leaves from there
  // too.
  const struct {
    std::string address;
    std::string page;
    bool leaves;
  } cases[] = {
      {"https://other.example/x", app + "/inbox", true},
      {"http://other.example/x", app + "/inbox", true},
      {app + "/settings", app + "/inbox", false},
      {app + "/", signIn, false},                       // back to the application from another site
      {"https://sign-in.example/help", signIn, false},  // that site's own link
      {"https://third.example/", signIn, true},
      {"mailto:a@example.org", app, false},  // not the engine's to show: its own handling
      {"about:blank", app, false},
      {"https://other.example/", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address + " on " + c.page);
    EXPECT_EQ(linkLeavesWindow(c.address, c.page), c.leaves);
  }
}

TEST(Origin, ADropShowsTheApplicationSendsOtherLinksOutAndNeverShowsAFile) {
  const std::string app{kApplicationAddress};
  const std::string host = app.substr(app.find("//"));
  const std::string otherScheme = (app.starts_with("https:") ? "http:" : "https:") + host;
  const struct {
    std::string address;
    DropRoute route;
    bool localFile;
  } cases[] = {
      {app + "/docs/7?x=1", DropRoute::show, false},
      {app, DropRoute::show, false},
      {"https://other.example/page", DropRoute::openExternally, false},
      {"HTTP://Other.example", DropRoute::openExternally, false},
      {otherScheme + "/docs", DropRoute::openExternally, false},  // the same host, another origin
      {"mailto:a@example.org", DropRoute::openExternally, false},
      {"file:///home/u/report.pdf", DropRoute::ignore, true},
      {"FILE:///C:/Users/u/report.pdf", DropRoute::ignore, true},
      {"file://server/share/a.txt", DropRoute::ignore, true},
      {"javascript:alert(1)", DropRoute::ignore, false},
      {"data:text/html,<b>x</b>", DropRoute::ignore, false},
      {"about:blank", DropRoute::ignore, false},
      {"ftp://files.example/a", DropRoute::ignore, false},
      {"https://", DropRoute::ignore, false},
      {"", DropRoute::ignore, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(routeDrop(c.address), c.route);
    EXPECT_EQ(isLocalFile(c.address), c.localFile);
  }
}

// The Referer names the document whose link it is: the window's page, or a
// frame's. Whichever frame the link is for, a site that is neither the
// application's, the page's nor that document's goes to the desktop at once.
TEST(Origin, AClickedLinkIsDecidedByTheDocumentItComesFrom) {
  const std::string app{kApplicationAddress};
  const std::string signIn = "https://sign-in.example/login";
  const std::string widget = "https://widget.example";
  // The answer toDesktopIfTopLevel leaves a question open for the caller, since the three
  // addresses do not tell whether the link is for the whole window or for a frame. A widget's link
  // to its own site gets it: fine inside the frame, but not in place of the application. With no
  // usable referrer, "about:client" included, the link might be a frame's own, so the same answer
  // is given. An http: link from an https: page is the exception, because browsers do not load
  // http: frames there.
  const struct {
    std::string address;
    std::string page;
    std::string referrer;
    ClickedLink expected;
  } cases[] = {
      {"https://other.example/x", app + "/inbox", app + "/", ClickedLink::toDesktop},  // the referrer's default form
      {"https://other.example/x", app + "/inbox", app + "/inbox?q=1", ClickedLink::toDesktop},
      {app + "/settings", app + "/inbox", app + "/inbox", ClickedLink::follow},
      {app + "/", signIn, signIn, ClickedLink::follow},
      // A frame's links: within its own site it keeps them, unless the link takes the window.
      {widget + "/page/2", app + "/inbox", widget + "/", ClickedLink::toDesktopIfTopLevel},
      {"https://third.example/", app + "/inbox", widget + "/", ClickedLink::toDesktop},
      {app + "/x", app + "/inbox", widget + "/", ClickedLink::follow},
      // A document whose referrer policy names none.
      {"https://other.example/x", signIn, "", ClickedLink::toDesktopIfTopLevel},
      {"http://other.example/x", signIn, "", ClickedLink::toDesktop},  // from https: foreign to every document
      {"http://other.example/x", "http://plain.example/", "", ClickedLink::toDesktopIfTopLevel},
      {"https://other.example/x", signIn, "about:client", ClickedLink::toDesktopIfTopLevel},
      {"mailto:a@example.org", app, app + "/", ClickedLink::follow},
  };
  for (const auto& c : cases) {
    // Names all three inputs, because the same address occurs in several cases with different
    // answers.
    SCOPED_TRACE(c.address + " on " + c.page + " from " + c.referrer);
    EXPECT_EQ(clickedLink(c.address, c.page, c.referrer), c.expected);
  }
}

}  // namespace
}  // namespace korvalinde
