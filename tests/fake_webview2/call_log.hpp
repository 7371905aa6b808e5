// The fake runtime's record of what the program asked of it: one JSON object
// per line, appended to the file named by KORVALINDE_FAKE_WEBVIEW2_LOG, written
// at once so that a crash still leaves everything before it.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace fake {

std::string utf8(const wchar_t* text);
std::wstring wide(std::string_view text);
std::string jsonString(std::string_view text);
std::string jsonRect(const RECT& rect);
std::string hexValue(unsigned long long value);

// A fake-only environment variable, or nothing when unset.
std::optional<std::wstring> knob(const wchar_t* name);
// A knob holding an HRESULT in hexadecimal ("80004005"), or nothing.
std::optional<HRESULT> hresultKnob(const wchar_t* name);

// Builds one line: Entry("put_Bounds").field("rect", jsonRect(r)).write();
class Entry {
 public:
  explicit Entry(std::string_view call);
  Entry& field(std::string_view name, std::string_view jsonValue);
  Entry& text(std::string_view name, const wchar_t* value);
  Entry& text(std::string_view name, std::string_view value);
  Entry& number(std::string_view name, long long value);
  void write();

 private:
  std::string line_;
};

void unexpectedSlot(const char* interfaceName, int slot);

}  // namespace fake
