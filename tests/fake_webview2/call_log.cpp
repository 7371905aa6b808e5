/*
 * Turns Windows strings, rectangles and numbers into JSON text and appends finished objects to the
 * log, one a line. An Entry collects its object in line_, each adder going through field, and
 * nothing reaches the file until write passes the line to append. The log's path and the other
 * settings come from environment variables, read through knob.
 */
#include "call_log.hpp"

#include <cstdio>
#include <cwchar>

namespace fake {

// The -1 makes the size count the closing NUL: "é" measures 3 and returns 2 bytes. A size of 1 is
// empty text, 0 a failed conversion; both give an empty string.
std::string utf8(const wchar_t* text) {
  if (text == nullptr) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();
  return out;
}

std::wstring wide(std::string_view text) {
  // MultiByteToWideChar fails on a length of 0, so empty text is answered here.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
  return out;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string jsonRect(const RECT& rect) {
  // Room enough: four numbers of at most 11 characters, three commas, two brackets and the NUL
  // make 50.
  char text[64];
  std::snprintf(text, sizeof text, "[%ld,%ld,%ld,%ld]", rect.left, rect.top, rect.right, rect.bottom);
  return text;
}

std::string hexValue(unsigned long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "\"%llx\"", value);
  return text;
}

std::optional<std::wstring> knob(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD length = GetEnvironmentVariableW(name, buffer, sizeof buffer / sizeof buffer[0]);
  // On success the length leaves out the NUL; a value too long returns the size needed instead. A
  // variable set to nothing counts as unset.
  if (length == 0 || length >= sizeof buffer / sizeof buffer[0]) return std::nullopt;
  return std::wstring(buffer, length);
}

std::optional<HRESULT> hresultKnob(const wchar_t* name) {
  const auto value = knob(name);
  if (!value) return std::nullopt;
  // Parsed unsigned, as 80004005 exceeds a signed 32-bit long; the cast then makes it a negative,
  // failing HRESULT. Text that is not hexadecimal gives 0, which is S_OK.
  return static_cast<HRESULT>(std::wcstoul(value->c_str(), nullptr, 16));
}

namespace {

void append(const std::string& line) {
  // Opened on the first call and kept for the life of the process. A missing path or failed
  // opening is remembered too, and later lines are dropped.
  static const HANDLE file = [] {
    const auto path = knob(L"KORVALINDE_FAKE_WEBVIEW2_LOG");
    if (!path) return INVALID_HANDLE_VALUE;
    return CreateFileW(path->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }();
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

Entry::Entry(std::string_view call) : line_("{\"call\":" + jsonString(call)) {}

// The value goes in as it is, so it must already be valid JSON; only the name is escaped. The
// comma is always right because the constructor has written "call" first.
Entry& Entry::field(std::string_view name, std::string_view jsonValue) {
  line_ += ',';
  line_ += jsonString(name);
  line_ += ':';
  line_ += jsonValue;
  return *this;
}

Entry& Entry::text(std::string_view name, const wchar_t* value) {
  // A null pointer is logged as null, which keeps it apart from an empty string, logged as "".
  return value ? field(name, jsonString(utf8(value))) : field(name, "null");
}

Entry& Entry::text(std::string_view name, std::string_view value) { return field(name, jsonString(value)); }

Entry& Entry::number(std::string_view name, long long value) { return field(name, std::to_string(value)); }

// The closing brace goes on a copy, so line_ stays open and a second write would log the object
// again.
void Entry::write() { append(line_ + "}\n"); }

void unexpectedSlot(const char* interfaceName, int slot) {
  Entry("unexpected").text("interface", interfaceName).number("slot", slot).write();
}

}  // namespace fake
