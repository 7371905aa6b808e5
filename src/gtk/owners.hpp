// Owners for what the GTK side takes from GLib, GDK, WebKitGTK and POSIX:
// each gives its handle back when it goes, so that no path can forget to.
// Widgets are not among them: GTK owns those, and destroys a window's with it.
#pragma once
#include <list>
#include <memory>

#include <spawn.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace korvalinde::gtk {

// The deleter of the owning pointers below: `Free` takes the pointer.
template <auto Free>
struct FreeWith {
  template <typename T>
  void operator()(T* pointer) const {
    Free(pointer);
  }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, FreeWith<g_object_unref>>;
using UserScriptPtr = std::unique_ptr<WebKitUserScript, FreeWith<webkit_user_script_unref>>;
using SecurityOriginPtr = std::unique_ptr<WebKitSecurityOrigin, FreeWith<webkit_security_origin_unref>>;

// A GList holding one reference to each element; `Unref` drops it.
template <typename T, void (*Unref)(T*)>
struct ListFree {
  void operator()(GList* list) const {
    g_list_free_full(list, [](gpointer element) { Unref(static_cast<T*>(element)); });
  }
};
using ObjectList = std::unique_ptr<GList, ListFree<void, g_object_unref>>;
using SecurityOriginList = std::unique_ptr<GList, ListFree<WebKitSecurityOrigin, webkit_security_origin_unref>>;

// A weak reference to a GObject: it gives the object while it lives, and
// null once it is finalized; it keeps nothing alive.
template <typename T>
class WeakRef {
 public:
  WeakRef() { g_weak_ref_init(&ref_, nullptr); }
  ~WeakRef() { g_weak_ref_clear(&ref_); }
  WeakRef(const WeakRef&) = delete;
  WeakRef& operator=(const WeakRef&) = delete;

  void reset(T* object) { g_weak_ref_set(&ref_, object); }
  // A reference of its own while the object lives.
  GObjectPtr<T> get() { return GObjectPtr<T>{static_cast<T*>(g_weak_ref_get(&ref_))}; }

 private:
  GWeakRef ref_;
};

// A main-loop source by its id (a timeout or an idle callback), removed
// when replaced or when this goes. A callback that returns G_SOURCE_REMOVE
// has ended its source itself: it calls release() first, since GLib may give
// the id to a new source.
class SourceId {
 public:
  SourceId() = default;
  ~SourceId() { reset(); }
  SourceId(const SourceId&) = delete;
  SourceId& operator=(const SourceId&) = delete;

  void reset(guint id = 0) {
    if (id_ != 0) g_source_remove(id_);
    id_ = id;
  }
  void release() { id_ = 0; }
  explicit operator bool() const { return id_ != 0; }

 private:
  guint id_ = 0;
};

// One handler on one instance, disconnected when this goes, so that it
// never runs for an object that is gone. The instance may go first: GTK
// drops a widget's handlers when it destroys the widget, and a finalized
// instance is not touched (a weak pointer tells).
class SignalConnection {
 public:
  SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data);
  ~SignalConnection();
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;

 private:
  GObject* instance_;
  gulong id_;
};

// The handlers one object connected, on any instances, disconnected together.
class SignalConnections {
 public:
  void connect(gpointer instance, const char* signal, GCallback handler, gpointer data) {
    connections_.emplace_back(instance, signal, handler, data);
  }
  void clear() { connections_.clear(); }

 private:
  std::list<SignalConnection> connections_;  // each in place: its weak pointer points at it
};

// X errors on the display ignored while this lives; nothing on a display
// that is not X11's. GDK's default answer to an X error is to end the process.
class XErrorTrap {
 public:
  explicit XErrorTrap(GdkDisplay* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

 private:
  GdkDisplay* display_ = nullptr;  // null when nothing was pushed
};

// A POSIX object made with `Init` and ended with `Destroy`, such as
// posix_spawn's attributes. glibc's initialisers cannot fail.
template <typename T, int (*Init)(T*), int (*Destroy)(T*)>
class PosixObject {
 public:
  PosixObject() { Init(&value_); }
  ~PosixObject() { Destroy(&value_); }
  PosixObject(const PosixObject&) = delete;
  PosixObject& operator=(const PosixObject&) = delete;

  T* get() { return &value_; }

 private:
  T value_;
};
using SpawnAttributes = PosixObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;
using SpawnFileActions =
    PosixObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;

}  // namespace korvalinde::gtk
