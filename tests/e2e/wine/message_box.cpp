// The smallest program that does what Korvalinde does on its missing-runtime
// path: one warning message box, then exit. The Wine tests show it over the
// program's window to take activation away; the benchmark times it as the
// yardstick for start-up, bare and built with Korvalinde's manifest.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  MessageBoxW(nullptr,
              L"Korvalinde heeft Microsoft Edge WebView2 nodig. Die zit standaard in Windows 10 en 11; "
              L"installeer hem anders via go.microsoft.com/fwlink/p/?LinkId=2124703 en start Korvalinde opnieuw.",
              L"Korvalinde", MB_OK | MB_ICONWARNING);
  return 0;
}
