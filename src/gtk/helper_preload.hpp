#pragma once

namespace korvalinde {

// WebKit's web and network processes load the same libraries as the program
// and pay the same symbol lookups before they can work; the library most of
// those lookups end in (see CMakeLists.txt) is named first for them too,
// through LD_PRELOAD, while WebKit starts them. A user's own LD_PRELOAD stays
// as it is, and nothing the program starts later inherits the name.
class HelperPreload {
 public:
  // Before WebKit starts its first process.
  HelperPreload();
  // Once WebKit has started its processes for the first page; once.
  void helpersStarted();

 private:
  bool set_ = false;
};

}  // namespace korvalinde
