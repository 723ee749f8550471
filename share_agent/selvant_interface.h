// Interfaces the game's components see: the share agent made by CreateSelvant
// and the sink through which the agent hands back its results.
//
// The callers are built with the platform's usual compiler, so these classes
// keep that compiler's object layout: one table pointer, slots in declaration
// order, and on 32-bit x86 the thiscall convention (object in ECX). Slot 0 of
// ISelvant is that compiler's deleting destructor, which takes a flag (bit 0:
// free the memory); it is declared as an ordinary virtual because a C++
// virtual destructor would take two slots under GCC.
#pragma once

#include <cstdint>

#if defined(__i386__) || defined(_M_IX86)
#define SELVANT_THISCALL __attribute__((thiscall))
#else
#define SELVANT_THISCALL
#endif

// Result codes the agent passes to the sink.
enum SelvantResult : int {
  kSelvantSuccess = 1,
  kSelvantExchangeFailed = 2,   // query/submit exchange failed; no serial issued
  kSelvantNoConnection = 3,
  kSelvantNoSink = 4,           // returned to the caller, never passed to a sink
  kSelvantBadChannel = 1009,
};

// The caller's callback object; the agent never owns or destroys it. Each slot
// returns a value that the calling operation hands back to its own caller.
class ISelvantSink {
 public:
  virtual int SELVANT_THISCALL OnShareUrl(int result, const char* text, int length) = 0;
  virtual int SELVANT_THISCALL OnQueryResult(int result, const char* text, int length) = 0;
  virtual int SELVANT_THISCALL OnSubmitResult(int result, const char* text, int length) = 0;

 protected:
  ~ISelvantSink() = default;
};

class ISelvant {
 public:
  // Slot 0. Flag bit 0 set: destroy and free; clear: destroy only.
  virtual void* SELVANT_THISCALL DeletingDestructor(std::uint32_t flags) = 0;
  virtual void SELVANT_THISCALL Release() = 0;
  virtual bool SELVANT_THISCALL Init() = 0;
  virtual bool SELVANT_THISCALL SetSink(ISelvantSink* sink) = 0;
  virtual int SELVANT_THISCALL CheckPageText(const char* text, int length) = 0;
  virtual int SELVANT_THISCALL RequestShareUrl(int channel) = 0;
  virtual int SELVANT_THISCALL QueryShare() = 0;
  virtual int SELVANT_THISCALL SubmitShare(const char* text1, const char* text2) = 0;
  virtual void SELVANT_THISCALL Disconnect() = 0;

 protected:
  ~ISelvant() = default;
};

// The library's one export: an agent for the directory that holds
// selvant.ini and crypt.dll, already initialised (whatever Init returned).
// Null only when the agent cannot be allocated.
extern "C" ISelvant* CreateSelvant(const char* baseDirectory);
