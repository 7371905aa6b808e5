// The program's own WebView2 loader: finds the installed (or the configured
// fixed-version) WebView2 Runtime and calls its environment export, so no
// WebView2Loader.dll has to ship beside the program.
#pragma once
#include "win32/webview2.hpp"

namespace korvalinde::win32 {

// Starts creating an environment with the given user-data folder. A failed
// result means no environment will come (no runtime found: 0x80070002, the
// DLL or its export missing, or the runtime refusing); `handler` may still be
// invoked in that case and must then be ignored. Otherwise `handler` reports
// the outcome, possibly before this returns.
HRESULT createWebViewEnvironment(const wchar_t* userDataFolder,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace korvalinde::win32
