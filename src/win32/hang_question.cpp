// Start reading at HangQuestion::show. The dialog is built from a template in
// memory: the dialog manager then gives it the system's font and scales it
// for the window's monitor, with no drawing code of the program's own.
#include "hang_question.hpp"

#include <string_view>
#include <vector>

#include "constants.hpp"
#include "text.hpp"

namespace korvalinde::win32 {
namespace {

constexpr WORD kReloadButton = 100;
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
constexpr std::wstring_view kFont = L"Segoe UI";
constexpr WORD kFontPoints = 9;

// A DLGTEMPLATE and its DLGITEMTEMPLATEs, word by word, as the dialog
// manager reads them.
class DialogTemplate {
 public:
  DialogTemplate(std::string_view title, short width, short height) {
    dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME | DS_CENTER);
    dword(0);
    count_ = words_.size();
    words_.insert(words_.end(), {0, 0, 0, static_cast<WORD>(width), static_cast<WORD>(height), 0, 0});
    text(title);
    words_.push_back(kFontPoints);
    words_.insert(words_.end(), kFont.begin(), kFont.end());
    words_.push_back(0);
  }

  void item(WORD type, WORD id, DWORD style, std::string_view title, short x, short y, short width, short height) {
    if (words_.size() % 2 != 0) words_.push_back(0);  // every item starts on a DWORD
    dword(WS_CHILD | WS_VISIBLE | style);
    dword(0);
    words_.insert(words_.end(), {static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(width),
                                 static_cast<WORD>(height), id, 0xFFFF, type});
    text(title);
    words_.push_back(0);  // no creation data
    ++words_[count_];
  }

  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void dword(DWORD value) { words_.insert(words_.end(), {LOWORD(value), HIWORD(value)}); }
  void text(std::string_view value) {
    // The texts are the program's own, without a NUL.
    if (const auto converted = u16(value)) words_.insert(words_.end(), converted->begin(), converted->end());
    words_.push_back(0);
  }

  std::vector<WORD> words_;  // WORD-aligned as vector storage always is
  std::size_t count_ = 0;    // where the number of items stands
};

}  // namespace

void HangQuestion::show(HWND owner) {
  if (dialog_ && IsWindow(dialog_)) return;
  DialogTemplate layout(kProductName, 230, 76);
  layout.item(kStaticClass, 0xFFFF, SS_LEFT, kHangQuestion, 10, 8, 210, 10);
  layout.item(kStaticClass, 0xFFFF, SS_LEFT, kHangDetail, 10, 22, 210, 26);
  layout.item(kButtonClass, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, kHangWaitButton, 80, 54, 66, 14);
  layout.item(kButtonClass, kReloadButton, BS_PUSHBUTTON | WS_TABSTOP, kHangReloadButton, 154, 54, 66, 14);
  // Not made: the user is not asked, and the page keeps waiting as before.
  dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), layout.get(), owner, &procedure,
                                       reinterpret_cast<LPARAM>(owner));
}

void HangQuestion::hide() {
  if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
  dialog_ = nullptr;
}

INT_PTR CALLBACK HangQuestion::procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam);
      if (id != IDOK && id != IDCANCEL && id != kReloadButton) return FALSE;
      // Escape and the close box wait too: only the button reloads.
      const HangAnswer answer = id == kReloadButton ? HangAnswer::reload : HangAnswer::wait;
      const auto owner = reinterpret_cast<HWND>(GetWindowLongPtrW(dialog, DWLP_USER));
      PostMessageW(owner, kHangAnswered, static_cast<WPARAM>(answer), 0);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

bool HangQuestion::takeInput(MSG& message) {
  const HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (!root || GetWindowLongPtrW(root, DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(&procedure)) return false;
  return IsDialogMessageW(root, &message) != FALSE;
}

}  // namespace korvalinde::win32
