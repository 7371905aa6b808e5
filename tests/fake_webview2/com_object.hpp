// COM objects built by hand: a vtable here is an explicit array of function
// pointers indexed by slot number, never a C++ interface declaration, so a
// program that declares a method out of place calls the wrong slot of these
// tables and the log shows it.
#pragma once
#include <windows.h>

#include <eventtoken.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "call_log.hpp"

namespace fake {

struct Object {
  void* const* vtable;
  const char* interfaceName;
  const char* const* slotNames;  // for the log, indexed by slot
  const GUID* iid;
  // The later interfaces the object also answers to, each deriving from the
  // one before (so the same vtable, longer), ending in a null; or null.
  const GUID* const* laterIids = nullptr;
  int view = 0;         // which browser, for the log: 1 for the first controller and its web view
  LONG references = 1;  // the program's references; the fake's own are not counted
  std::map<std::string, std::map<INT64, void*>> handlers;  // event name -> token -> program's handler
};

using Table = std::vector<void*>;

// A log line for a call on `self`, naming its browser when it has one.
inline Entry objectEntry(std::string_view call, const Object* self) {
  Entry entry(call);
  if (self->view != 0) entry.number("view", self->view);
  return entry;
}

template <typename Function>
void setSlot(Table& table, std::size_t slot, Function function) {
  table.at(slot) = reinterpret_cast<void*>(function);
}

HRESULT STDMETHODCALLTYPE queryInterface(Object* self, REFIID iid, void** out);
ULONG STDMETHODCALLTYPE addRef(Object* self);
ULONG STDMETHODCALLTYPE release(Object* self);

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE unexpected(Object* self) {
  unexpectedSlot(self->interfaceName, static_cast<int>(Slot));
  return E_NOTIMPL;
}

template <std::size_t... Slots>
Table stubTable(std::index_sequence<Slots...>) {
  return {reinterpret_cast<void*>(&unexpected<Slots>)...};
}

// Every slot answers "unexpected" until set; 0-2 are IUnknown.
template <std::size_t SlotCount>
Table baseTable() {
  Table table = stubTable(std::make_index_sequence<SlotCount>{});
  setSlot(table, 0, &queryInterface);
  setSlot(table, 1, &addRef);
  setSlot(table, 2, &release);
  return table;
}

// Reference counting of the program's own objects, through slots 1 and 2.
ULONG programAddRef(void* object);
ULONG programRelease(void* object);

// Event registration slots: add_X at Slot, remove_X at Slot + 1. The program's
// handler is kept (AddRef) until removed or until the controller closes.
std::string eventName(const Object* self, std::size_t slot);
void releaseHandlers(Object* self);

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE addEvent(Object* self, void* handler, EventRegistrationToken* token) {
  static INT64 nextToken = 1;
  objectEntry(self->slotNames[Slot], self).field("handler", handler ? "true" : "false").write();
  if (handler == nullptr || token == nullptr) return E_POINTER;
  const INT64 value = nextToken++;
  self->handlers[eventName(self, Slot)][value] = handler;
  programAddRef(handler);
  token->value = value;
  return S_OK;
}

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE removeEvent(Object* self, EventRegistrationToken token) {
  objectEntry(self->slotNames[Slot + 1], self).number("token", token.value).write();
  auto& registered = self->handlers[eventName(self, Slot)];
  const auto found = registered.find(token.value);
  if (found == registered.end()) return E_INVALIDARG;
  programRelease(found->second);
  registered.erase(found);
  return S_OK;
}

template <std::size_t Slot>
void setEvent(Table& table) {
  setSlot(table, Slot, &addEvent<Slot>);
  setSlot(table, Slot + 1, &removeEvent<Slot>);
}

// A borrowed pointer to one of the program's objects, held for a call:
// AddRef/Release through slots 1 and 2, methods through their slot numbers.
class ProgramObject {
 public:
  explicit ProgramObject(void* object) : object_(object) {
    if (object_) programAddRef(object_);
  }
  ProgramObject(const ProgramObject& other) : ProgramObject(other.object_) {}
  ProgramObject& operator=(const ProgramObject&) = delete;
  ~ProgramObject() {
    if (object_) programRelease(object_);
  }
  void* get() const { return object_; }

  template <typename Result, typename... Args>
  Result slot(std::size_t index, Args... args) const {
    using Function = Result(STDMETHODCALLTYPE*)(void*, Args...);
    return reinterpret_cast<Function>((*static_cast<void* const* const*>(object_))[index])(object_, args...);
  }
  // Slot 3 of every handler the program implements.
  template <typename... Args>
  HRESULT invoke(Args... args) const {
    return slot<HRESULT>(3, args...);
  }

 private:
  void* object_;
};

// Every object ever made, for the reference report at unload.
std::vector<Object*>& allObjects();

template <typename T>
T* make(const Table& table, const char* interfaceName, const char* const* slotNames, const GUID& iid) {
  auto* object = new T{};  // never freed: the program may (wrongly) call it after its last Release
  object->base.vtable = table.data();
  object->base.interfaceName = interfaceName;
  object->base.slotNames = slotNames;
  object->base.iid = &iid;
  allObjects().push_back(&object->base);
  return object;
}

}  // namespace fake
