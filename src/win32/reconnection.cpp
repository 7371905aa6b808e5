#include "win32/reconnection.hpp"

#include "core/constants.hpp"
#include "core/scripts.hpp"
#include "core/text.hpp"
#include "win32/messages.hpp"

namespace korvalinde::win32 {
namespace {

NavigationError navigationError(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
      return NavigationError::disconnected;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
      return NavigationError::cannotConnect;
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
      return NavigationError::hostNameNotResolved;
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
      return NavigationError::serverUnreachable;
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
      return NavigationError::timedOut;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
      // Also how a navigation whose response became a download ends, before
      // DownloadStarting (WebView2Feedback #4417, #5172): no sign of a lost
      // connection, so not retried.
      return NavigationError::other;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
      return NavigationError::connectionReset;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
      return NavigationError::certificate;
    case COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED:
      return NavigationError::cancelled;
    default:  // an HTTP error page among them: the server answered
      return NavigationError::other;
  }
}

}  // namespace

void Retries::waiting(ReconnectionWatch& watch) {
  if (schedule_.waiting(&watch)) timer();
}

// The application is back: the others need not wait for their round.
void Retries::reached(ReconnectionWatch& watch) {
  for (ReconnectionWatch* other : schedule_.reached(&watch)) other->retry(Reconnection::Trigger::now);
  timer();
}

void Retries::left(ReconnectionWatch& watch) {
  schedule_.left(&watch);
  timer();
}

void Retries::due() {
  for (ReconnectionWatch* waiter : schedule_.due()) waiter->retry(Reconnection::Trigger::scheduled);
  timer();
}

// Running: (again) in delay(); else stopped.
void Retries::timer() {
  if (!IsWindow(window_)) return;
  if (schedule_.running()) {
    SetTimer(window_, kRetryTimer, static_cast<UINT>(schedule_.delay().count()), nullptr);
  } else {
    KillTimer(window_, kRetryTimer);
  }
}

bool ReconnectionWatch::start(ICoreWebView2& webView, HWND window, Retries& retries) {
  const auto onStarting = makeHandler<ICoreWebView2NavigationStartingEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
        if (args) starting(*args);
        return S_OK;
      });
  const auto onCompleted = makeHandler<ICoreWebView2NavigationCompletedEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
        if (args) completed(*args);
        return S_OK;
      });
  if (FAILED(webView.add_NavigationStarting(onStarting.Get(), &startingToken_))) return false;
  if (FAILED(webView.add_NavigationCompleted(onCompleted.Get(), &completedToken_))) {
    ignoreFailure(webView.remove_NavigationStarting(startingToken_));  // the browser is going, or it is off anyway
    return false;
  }
  webView_ = &webView;
  window_ = window;
  retries_ = &retries;
  return true;
}

void ReconnectionWatch::stop() {
  if (!webView_) return;
  // Failures mean the browser is already gone, and its handlers with it.
  ignoreFailure(webView_->remove_NavigationStarting(startingToken_));
  ignoreFailure(webView_->remove_NavigationCompleted(completedToken_));
  webView_.Reset();
  retries_->left(*this);
}

// The offline page's button is caught here; the retry itself runs from the
// message loop, not inside this handler.
void ReconnectionWatch::starting(ICoreWebView2NavigationStartingEventArgs& args) {
  CoTaskString uri;
  if (FAILED(args.get_Uri(uri.put())) || !uri.get()) return;
  const std::string address = u8(narrowView(uri.get()));
  if (address == kRetryAddress) {
    // Refused, the engine would look for a program for the address; nothing better to do.
    ignoreFailure(args.put_Cancel(TRUE));
    PostMessageW(window_, kRetryNow, 0, 0);
    return;
  }
  if (FAILED(args.get_NavigationId(&navigationId_))) navigationId_ = 0;
  navigationAddress_ = address;
}

void ReconnectionWatch::completed(ICoreWebView2NavigationCompletedEventArgs& args) {
  BOOL success = FALSE;
  if (FAILED(args.get_IsSuccess(&success))) return;
  retrying_ = false;
  const bool wasWaiting = reconnection_.waiting();
  if (success) {
    reconnection_.completed();
  } else {
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    UINT64 id = 0;
    // Without the status or the address the failure is not known to be ours.
    if (FAILED(args.get_WebErrorStatus(&status)) || FAILED(args.get_NavigationId(&id)) || id != navigationId_) return;
    if (reconnection_.failed(navigationAddress_, navigationError(status))) {
      showOfflinePage();
      retries_->waiting(*this);
      return;
    }
  }
  if (!wasWaiting || reconnection_.waiting()) return;
  if (success) {
    retries_->reached(*this);
  } else {
    retries_->left(*this);
  }
}

void ReconnectionWatch::showOfflinePage() {
  const auto page = u16(kOfflinePage);
  // Refused: WebView2's own error page stays, and the retries still come.
  if (page) ignoreFailure(webView_->NavigateToString(wide(*page)));
}

// One at a time: a window already trying again is not sent again.
void ReconnectionWatch::retry(Reconnection::Trigger trigger) {
  if (!webView_ || retrying_) return;
  const auto address = reconnection_.retry(trigger);
  if (!address) return;
  const auto target = u16(*address);
  // Refused: the page stays, and the next trigger tries again.
  retrying_ = target && SUCCEEDED(webView_->Navigate(wide(*target)));
}

}  // namespace korvalinde::win32
