/*
 * Decides when a navigation may leave a page, keeping state per browser number. leavePage runs the
 * navigation's callback at once, drops it, or parks it in the page's held list; answerDialog and
 * answerAgain later run that list, and a refused dialog clears it. hang starts a repeating timer
 * that reports the page as unresponsive until it answers again or its web view is gone.
 */
#include "page_state.hpp"

#include <windows.h>

#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "call_log.hpp"
#include "raised_events.hpp"

namespace fake {
namespace {

struct Page {
  std::string guard;  // as the knob; empty: the knob's
  bool asking = false;
  bool hung = false;
  UINT_PTR reports = 0;  // the timer repeating them
  int reported = 0;
  std::vector<std::function<void()>> held;  // navigations waiting for the page
};

// By browser number: a closed browser's page is simply never found live.
std::map<int, Page>& pages() {
  // Never deleted, so no destructor runs at exit. Map nodes keep their address, so a Page
  // reference survives insertions made while a callback runs.
  static auto* all = new std::map<int, Page>;
  return *all;
}

std::string guardOf(const Page& page, const std::wstring& current) {
  // A guard set for this page wins over the knob, even on about:blank.
  if (!page.guard.empty()) return page.guard;
  if (current == L"about:blank") return "none";
  const auto configured = knob(L"KORVALINDE_FAKE_WEBVIEW2_BEFOREUNLOAD");
  return configured ? utf8(configured->c_str()) : "none";
}

Object* live(int view) {
  for (Object* webView : liveWebViews()) {
    if (webView->view == view) return webView;
  }
  return nullptr;
}

void runHeld(Page& page) {
  // The list is emptied before anything runs: a callback may lead back to leavePage and append to
  // page.held, which would invalidate a loop over it.
  std::vector<std::function<void()>> held;
  held.swap(page.held);
  for (const auto& proceed : held) proceed();
}

void CALLBACK reportHang(HWND, UINT, UINT_PTR timer, DWORD) {
  for (auto& [view, page] : pages()) {
    // The timer id is the only link back to the page. A tick still queued after answerAgain has
    // zeroed reports matches no page and does nothing.
    if (page.reports != timer) continue;
    Object* webView = live(view);
    if (!webView || !page.hung) {
      KillTimer(nullptr, timer);
      page.reports = 0;
      return;
    }
    Entry("hangReport").number("view", view).number("count", ++page.reported).write();
    raiseProcessFailed(webView, 2);
    return;
  }
}

}  // namespace

void leavePage(Object* webView, const std::wstring& current, std::function<void()> proceed) {
  Page& page = pages()[webView->view];
  if (page.hung || page.asking) {
    // Nothing the page could answer now; the runtime is not documented to
    // drop the navigation, so it waits.
    Entry("navigationHeld").number("view", webView->view).field("hung", page.hung ? "true" : "false").write();
    if (page.hung) page.held.push_back(std::move(proceed));
    return;
  }
  const std::string guard = guardOf(page, current);
  if (guard == "none") {
    proceed();
    return;
  }
  Entry("beforeunloadDialog").number("view", webView->view).text("answer", guard).write();
  if (guard == "ask") {
    page.asking = true;
    page.held.push_back(std::move(proceed));
    return;
  }
  // Any other answer, such as stay, lets proceed be destroyed without running.
  if (guard == "leave") proceed();
}

void setGuard(Object* webView, const std::string& answer) { pages()[webView->view].guard = answer; }

void answerDialog(Object* webView, const std::string& answer) {
  Page& page = pages()[webView->view];
  if (!page.asking) {
    Entry("raiseFailed").text("reason", "no dialog to answer").write();
    return;
  }
  // Cleared before the held callbacks run, so that a navigation they start is not taken for one
  // made while the dialog is open.
  page.asking = false;
  Entry("dialogAnswered").number("view", webView->view).text("answer", answer).write();
  if (answer == "leave") {
    runHeld(page);
  } else {
    page.held.clear();
  }
}

void hang(Object* webView) {
  Page& page = pages()[webView->view];
  page.hung = true;
  // A page that is already being reported keeps its one timer.
  if (page.reports != 0) return;
  const auto interval = knob(L"KORVALINDE_FAKE_WEBVIEW2_UNRESPONSIVE_INTERVAL");
  // Without a window, SetTimer picks the id itself, and ticks arrive only while this thread
  // dispatches messages.
  page.reports = SetTimer(nullptr, 0, interval ? std::wcstoul(interval->c_str(), nullptr, 10) : 15000, &reportHang);
}

void pageReloaded(Object* webView) {
  Page& page = pages()[webView->view];
  page.guard.clear();
  if (page.hung) answerAgain(webView);
}

void answerAgain(Object* webView) {
  Page& page = pages()[webView->view];
  page.hung = false;
  if (page.reports != 0) KillTimer(nullptr, page.reports);
  page.reports = 0;
  Entry("answersAgain").number("view", webView->view).write();
  runHeld(page);
}

}  // namespace fake
