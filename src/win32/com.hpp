// Small COM helpers: MinGW has ComPtr but not WRL's Callback<> or WIL.
#pragma once
#include <windows.h>

#include <objbase.h>
#include <wrl/client.h>

#include <atomic>
#include <string>
#include <string_view>
#include <utility>

namespace korvalinde::win32 {

// NOTE: MinGW's ComPtr differs from WRL's in two places: Attach() adds a
// reference, and move assignment copies. Hand pointers over with Swap().
using Microsoft::WRL::ComPtr;

// For calls whose failure leaves nothing to do; each caller says why.
inline void ignoreFailure(HRESULT) {}

// Windows' UTF-16 strings are wchar_t; the core's are char16_t of the same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
// The program's own names (constants) are plain ASCII.
inline std::wstring widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }
inline const wchar_t* wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline std::u16string_view narrowView(const wchar_t* text) {
  return text ? std::u16string_view(reinterpret_cast<const char16_t*>(text)) : std::u16string_view();
}

// QueryInterface of a handler that is `self` for IUnknown and for `own`; one
// copy for every handler type.
[[gnu::noinline]] inline HRESULT queryHandler(IUnknown* self, REFIID iid, REFIID own, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, own)) {
    *object = self;
    self->AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// An IUnknown + Invoke object over a callable, for the completion and event
// handlers WebView2 calls back. The Invoke signature comes from the interface.
template <typename Interface, typename Function, typename Member = decltype(&Interface::Invoke)>
class Handler;

template <typename Interface, typename Function, typename Owner, typename... Args>
class Handler<Interface, Function, HRESULT (STDMETHODCALLTYPE Owner::*)(Args...)> final : public Interface {
 public:
  explicit Handler(Function function) : function_(std::move(function)) {}
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return queryHandler(this, iid, __uuidof(Interface), object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;  // the last reference owns the object
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  ~Handler() = default;
  Function function_;
  std::atomic<ULONG> references_{0};
};

template <typename Interface, typename Function>
ComPtr<Interface> makeHandler(Function function) {
  // Born with no reference; the ComPtr takes the first.
  return ComPtr<Interface>(static_cast<Interface*>(new Handler<Interface, Function>(std::move(function))));
}

// A string WebView2 allocated for us with CoTaskMemAlloc.
class CoTaskString {
 public:
  CoTaskString() = default;
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  ~CoTaskString() { CoTaskMemFree(text_); }
  // For an [out] LPWSTR* argument; frees what was held before.
  LPWSTR* put() {
    CoTaskMemFree(text_);
    text_ = nullptr;
    return &text_;
  }
  const wchar_t* get() const { return text_; }

 private:
  LPWSTR text_ = nullptr;
};

// COM on this thread for the lifetime of the object, when it could be had.
class ScopedComApartment {
 public:
  explicit ScopedComApartment(DWORD model) : result_(CoInitializeEx(nullptr, model)) {}
  ScopedComApartment(const ScopedComApartment&) = delete;
  ScopedComApartment& operator=(const ScopedComApartment&) = delete;
  ~ScopedComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

}  // namespace korvalinde::win32
