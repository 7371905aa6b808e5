/*
 * Answers interface lookup and reference counting for the fake's objects, and makes AddRef and
 * Release calls on the program's objects through their vtables. The count in an Object covers the
 * program's references alone, while its handlers map holds references the fake took on the
 * program's handlers, which releaseHandlers gives back.
 */
#include "com_object.hpp"

#include <cstdio>

namespace fake {

namespace {

std::string guidText(REFIID iid) {
  char text[40];
  std::snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", iid.Data1, iid.Data2, iid.Data3,
                iid.Data4[0], iid.Data4[1], iid.Data4[2], iid.Data4[3], iid.Data4[4], iid.Data4[5], iid.Data4[6],
                iid.Data4[7]);
  return text;
}

}  // namespace

std::vector<Object*>& allObjects() {
  static auto* objects = new std::vector<Object*>;  // outlives static destruction at unload
  return *objects;
}

HRESULT STDMETHODCALLTYPE queryInterface(Object* self, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  bool known = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, *self->iid);
  for (const GUID* const* later = self->laterIids; later && *later && !known; ++later) known = IsEqualIID(iid, **later);
  if (known) {
    *out = self;
    addRef(self);
    return S_OK;
  }
  // Newer interfaces not in laterIids (Settings2, Controller2, ...) are not
  // offered: a program must live with the base ones, as on an old runtime.
  Entry("QueryInterface").text("object", self->interfaceName).text("iid", guidText(iid)).write();
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE addRef(Object* self) { return static_cast<ULONG>(++self->references); }

ULONG STDMETHODCALLTYPE release(Object* self) {
  // Reaching zero frees nothing, so a further call still finds the object. From 1, the first
  // release returns 0 and the second is logged, with the count left at 0.
  if (self->references <= 0) {
    Entry("overRelease").text("object", self->interfaceName).write();
    return 0;
  }
  return static_cast<ULONG>(--self->references);
}

namespace {
using ReferenceSlot = ULONG(STDMETHODCALLTYPE*)(void*);
ReferenceSlot referenceSlot(void* object, std::size_t slot) {
  // A COM object starts with the pointer to its vtable, so one read gives the table and the index
  // picks the function.
  return reinterpret_cast<ReferenceSlot>((*static_cast<void* const* const*>(object))[slot]);
}
}  // namespace

ULONG programAddRef(void* object) { return referenceSlot(object, 1)(object); }
ULONG programRelease(void* object) { return referenceSlot(object, 2)(object); }

std::string eventName(const Object* self, std::size_t slot) {
  std::string name = self->slotNames[slot];
  // add_X gives X; without an underscore, npos + 1 wraps to 0 and the whole name is kept.
  return name.substr(name.find('_') + 1);
}

void releaseHandlers(Object* self) {
  for (auto& [event, registered] : self->handlers) {
    for (auto& [token, handler] : registered) programRelease(handler);
    // Emptied so that a second call cannot release a handler twice.
    registered.clear();
  }
}

}  // namespace fake
