// Korvalinde.exe links the C++ library statically; a few of its defaults would
// bring in more code than the whole window shell. Defined here, in the
// executable itself, they keep the library's copies out of the link (a static
// library member is only taken for a name nothing else defines):
//
//  - std::terminate's default handler, which demangles the exception's type
//    name with a 45 KB demangler. This one names the type as compiled.
//  - MinGW's own printf and strtod (with their big-number arithmetic, 38 KB),
//    which MinGW's C++ headers choose for every std::snprintf, std::fprintf
//    and std::strtod. The C runtime DLL that Windows ships has both; the
//    program's formats are plain ones ("%08lx", "%04x", "%.*s") that it
//    prints alike, and the only number it parses as a double is one the
//    bridge then refuses as an argument.
//  - MinGW's own strtoll and strtoull (1.5 KB), with which the bridge reads
//    a message's numbers; the DLL's _strtoi64 and _strtoui64 are the same.
#include <cxxabi.h>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

extern "C" {
// msvcrt.dll's functions, by their import addresses: MinGW's headers turn the
// plain names into calls to the functions replaced below.
extern int (*__imp__vsnprintf)(char*, std::size_t, const char*, va_list);
extern int (*__imp__vscprintf)(const char*, va_list);
extern int (*__imp_vfprintf)(FILE*, const char*, va_list);
extern double (*__imp_strtod)(const char*, char**);
extern long long (*__imp__strtoi64)(const char*, char**, int);
extern unsigned long long (*__imp__strtoui64)(const char*, char**, int);

// C99's vsnprintf: always terminated, and the length the whole text needs
// (msvcrt's returns -1 and leaves the buffer unterminated when it is short).
int __cdecl __mingw_vsnprintf(char* buffer, std::size_t size, const char* format, va_list arguments) {
  va_list again;
  va_copy(again, arguments);
  int length = __imp__vsnprintf(buffer, size, format, arguments);
  if (length < 0 || static_cast<std::size_t>(length) >= size) {
    if (size > 0) buffer[size - 1] = '\0';
    length = __imp__vscprintf(format, again);
  }
  va_end(again);
  return length;
}

int __cdecl __mingw_vfprintf(FILE* stream, const char* format, va_list arguments) {
  return __imp_vfprintf(stream, format, arguments);
}

double __cdecl __mingw_strtod(const char* text, char** end) { return __imp_strtod(text, end); }

// msvcrt's 64-bit integer parsers, in place of MinGW's own strtoll/strtoull:
// the same results, ERANGE and the limit on overflow included.
long long __cdecl strtoll(const char* text, char** end, int base) { return __imp__strtoi64(text, end, base); }
unsigned long long __cdecl strtoull(const char* text, char** end, int base) {
  return __imp__strtoui64(text, end, base);
}
}

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  static bool terminating = false;
  if (!terminating) {
    terminating = true;
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
      std::fprintf(stderr, "terminate called after throwing an instance of '%s'\n", type->name());
      try {
        throw;
      } catch (const std::exception& error) {
        std::fprintf(stderr, "  what():  %s\n", error.what());
      } catch (...) {
      }
    } else {
      std::fputs("terminate called without an active exception\n", stderr);
    }
  }
  std::abort();
}

}  // namespace __gnu_cxx
