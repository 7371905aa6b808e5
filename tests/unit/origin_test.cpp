#include "origin.hpp"

#include <gtest/gtest.h>

#include "config.hpp"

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

TEST(Origin, NewWindowsOfTheApplicationOrEmptyStayOthersGoOutside) {
  const std::string app{kApplicationAddress};
  EXPECT_EQ(routeNewWindow(""), NewWindowRoute::stay);
  EXPECT_EQ(routeNewWindow("about:blank"), NewWindowRoute::stay);
  EXPECT_EQ(routeNewWindow(app + "/compose"), NewWindowRoute::stay);
  EXPECT_EQ(routeNewWindow("https://other.example/"), NewWindowRoute::openExternally);
  EXPECT_EQ(routeNewWindow("mailto:a@example.org"), NewWindowRoute::openExternally);
  EXPECT_EQ(routeNewWindow("about:srcdoc"), NewWindowRoute::openExternally);
  EXPECT_EQ(routeNewWindow("javascript:alert(1)"), NewWindowRoute::openExternally);
}

}  // namespace
}  // namespace korvalinde
