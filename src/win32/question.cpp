// Start reading at Question::show. The dialog is built from a template in
// memory: the dialog manager then gives it the system's font and scales it
// for the window's monitor, with no drawing code of the program's own.
#include "win32/question.hpp"

#include <iterator>
#include <string_view>

#include "core/constants.hpp"
#include "core/text.hpp"

namespace korvalinde::win32 {
namespace {

constexpr WORD kSecondButton = 100;
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
constexpr std::wstring_view kFont = L"Segoe UI";
constexpr WORD kFontPoints = 9;

// A DLGTEMPLATE and its DLGITEMTEMPLATEs, word by word, as the dialog
// manager reads them. Room for this program's own short texts only.
class DialogTemplate {
 public:
  DialogTemplate(std::string_view title, short width, short height) {
    dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME | DS_CENTER);
    dword(0);
    count_ = size_;
    for (const WORD word :
         {WORD{0}, WORD{0}, WORD{0}, static_cast<WORD>(width), static_cast<WORD>(height), WORD{0}, WORD{0}}) {
      put(word);
    }
    text(title);
    put(kFontPoints);
    for (const wchar_t c : kFont) put(c);
    put(0);
  }

  void item(WORD type, WORD id, DWORD style, std::string_view title, short x, short y, short width, short height) {
    if (size_ % 2 != 0) put(0);  // every item starts on a DWORD
    dword(WS_CHILD | WS_VISIBLE | style);
    dword(0);
    for (const WORD word : {static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(width),
                            static_cast<WORD>(height), id, WORD{0xFFFF}, type}) {
      put(word);
    }
    text(title);
    put(0);  // no creation data
    ++words_[count_];
  }

  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_); }

 private:
  void put(WORD word) {
    if (size_ < std::size(words_)) words_[size_++] = word;
  }
  void dword(DWORD value) {
    put(LOWORD(value));
    put(HIWORD(value));
  }
  void text(std::string_view value) {
    // The texts are the program's own, without a NUL.
    if (const auto converted = u16(value)) {
      for (const char16_t c : *converted) put(c);
    }
    put(0);
  }

  alignas(DWORD) WORD words_[640] = {};
  std::size_t size_ = 0;
  std::size_t count_ = 0;  // where the number of items stands
};

}  // namespace

bool Question::show(HWND owner, const QuestionTexts& texts, UINT answered) {
  if (shown()) return true;
  owner_ = owner;
  answered_ = answered;
  DialogTemplate layout(kProductName, 230, 76);
  layout.item(kStaticClass, 0xFFFF, SS_LEFT, texts.question, 10, 8, 210, 10);
  layout.item(kStaticClass, 0xFFFF, SS_LEFT, texts.detail, 10, 22, 210, 26);
  layout.item(kButtonClass, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, texts.firstButton, 52, 54, 80, 14);
  layout.item(kButtonClass, kSecondButton, BS_PUSHBUTTON | WS_TABSTOP, texts.secondButton, 140, 54, 80, 14);
  dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), layout.get(), owner, &procedure,
                                       reinterpret_cast<LPARAM>(this));
  return dialog_ != nullptr;
}

void Question::hide() {
  if (shown()) DestroyWindow(dialog_);
  dialog_ = nullptr;
}

INT_PTR CALLBACK Question::procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam);
      if (id != IDOK && id != IDCANCEL && id != kSecondButton) return FALSE;
      // Escape and the close box give the first answer too: only the
      // second button does what cannot be taken back.
      const Answer answer = id == kSecondButton ? Answer::second : Answer::first;
      const auto* self = reinterpret_cast<const Question*>(GetWindowLongPtrW(dialog, DWLP_USER));
      PostMessageW(self->owner_, self->answered_, static_cast<WPARAM>(answer), 0);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

bool Question::takeInput(MSG& message) {
  const HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (!root || GetWindowLongPtrW(root, DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(&procedure)) return false;
  return IsDialogMessageW(root, &message) != FALSE;
}

}  // namespace korvalinde::win32
