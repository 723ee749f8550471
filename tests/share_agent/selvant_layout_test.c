/* Calls every slot of the agent the way a caller built with the platform's
 * usual compiler does: through the object's raw table of function pointers,
 * with the thiscall convention on 32-bit x86, and hands the agent a sink that
 * is a plain C object with its own table. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "selvant_layout_test.h"

#if defined(__i386__)
/* Thiscall passes the object pointer in ecx and lets the callee pop the other arguments. With the
   default C convention the agent would read a wrong object pointer and the stack would be off
   after the call. */
#define RAW_THISCALL __attribute__((thiscall))
#else
#define RAW_THISCALL
#endif

/* A virtual destructor in the Microsoft C++ ABI takes a hidden flags argument, whose lowest bit
   asks for the memory to be freed as well. */
typedef void* (RAW_THISCALL* DeletingDestructorSlot)(void* self, unsigned int flags);
typedef void (RAW_THISCALL* ReleaseSlot)(void* self);
typedef _Bool (RAW_THISCALL* InitSlot)(void* self);
typedef _Bool (RAW_THISCALL* SetSinkSlot)(void* self, void* sink);
typedef int (RAW_THISCALL* CheckPageTextSlot)(void* self, const char* text, int length);
typedef int (RAW_THISCALL* RequestShareUrlSlot)(void* self, int channel);
typedef int (RAW_THISCALL* QueryShareSlot)(void* self);
typedef int (RAW_THISCALL* SubmitShareSlot)(void* self, const char* text1, const char* text2);
typedef void (RAW_THISCALL* DisconnectSlot)(void* self);

typedef void* (*CreateSelvantFunction)(const char* baseDirectory);

/* The sink as a C object: table pointer first, then our own fields. */
typedef struct RawSink RawSink;
typedef int (RAW_THISCALL* SinkSlot)(RawSink* self, int result, const char* text, int length);
struct RawSink {
  /* This must stay the first member: a C++ virtual call reads the table pointer from the very
     start of the object. */
  const SinkSlot* table;
  int calls;
  int lastSlot;
  int lastResult;
  int lastLength;
  char lastText[1024];
};

/* 700 is far from the agent's own return values such as 4, so a return of 700 plus the slot proves
   that the sink's result was handed on. */
enum { kSinkReturnBase = 700 };

/* The length is stored as the agent passed it, not measured here, so CheckSink can compare it with
   the real text length. A null text is recorded as an empty one. */
static int Record(RawSink* self, int slot, int result, const char* text, int length) {
  self->calls++;
  self->lastSlot = slot;
  self->lastResult = result;
  self->lastLength = length;
  snprintf(self->lastText, sizeof self->lastText, "%s", text != NULL ? text : "");
  return kSinkReturnBase + slot;
}
static int RAW_THISCALL OnShareUrl(RawSink* self, int result, const char* text, int length) {
  return Record(self, 0, result, text, length);
}
static int RAW_THISCALL OnQueryResult(RawSink* self, int result, const char* text, int length) {
  return Record(self, 1, result, text, length);
}
static int RAW_THISCALL OnSubmitResult(RawSink* self, int result, const char* text, int length) {
  return Record(self, 2, result, text, length);
}
/* The order is the contract: the agent calls by position, with the share link at 0, the query at 1
   and the submit at 2. */
static const SinkSlot kSinkTable[3] = {OnShareUrl, OnQueryResult, OnSubmitResult};

static void* const* Table(void* agent) { return *(void* const* const*)agent; }

/* Needs `failure` and `failureCapacity` in scope and returns 0 from the enclosing function, so the
   first failed check ends the run. The do-while makes it a single statement. */
#define CHECK(condition)                                                              \
  do {                                                                                \
    if (!(condition)) {                                                               \
      snprintf(failure, failureCapacity, "line %d: %s", __LINE__, #condition);        \
      return 0;                                                                       \
    }                                                                                 \
  } while (0)

/* Nothing checks that type and index belong together; a mismatch calls the slot with wrong
   arguments. The agent has to be passed again as the first argument, because C has no implicit
   object. */
#define SLOT(type, agent, index) ((type)Table(agent)[index])

/* `calls` is the running total since the sink was zeroed, so a missed or doubled callback fails
   here even when the last values look right. */
static int CheckSink(const RawSink* sink, int calls, int slot, int result, const char* text) {
  return sink->calls == calls && sink->lastSlot == slot && sink->lastResult == result &&
         strcmp(sink->lastText, text) == 0 && sink->lastLength == (int)strlen(text);
}

int RunSelvantSlotChecks(const char* baseDirectory, const char* expectedLink, char* failure,
                         int failureCapacity) {
  HMODULE library = LoadLibraryA("Selvant.dll");
  CreateSelvantFunction create;
  RawSink sink;
  void* agent;
  void* second;
  static const char page[] = "<p>SHARE_OK</p>";

  CHECK(library != NULL);
  /* The step through void (*)(void) avoids the compiler's warning about casting between unlike
     function types. */
  create = (CreateSelvantFunction)(void (*)(void))GetProcAddress(library, "CreateSelvant");
  CHECK(create != NULL);
  agent = create(baseDirectory);
  CHECK(agent != NULL);

  memset(&sink, 0, sizeof sink);
  /* Set after the memset, which would otherwise wipe the table pointer and leave the agent calling
     through null. */
  sink.table = kSinkTable;

  CHECK(SLOT(InitSlot, agent, 2)(agent));
  CHECK(SLOT(SetSinkSlot, agent, 3)(agent, &sink));

  CHECK(SLOT(RequestShareUrlSlot, agent, 5)(agent, 1) == kSinkReturnBase + 0);
  CHECK(CheckSink(&sink, 1, 0, 1, expectedLink));
  /* Channel 9 is not configured. The failure still goes through the sink, so the return is 700 and
     1009 shows up as the sink's result. */
  CHECK(SLOT(RequestShareUrlSlot, agent, 5)(agent, 9) == kSinkReturnBase + 0);
  CHECK(CheckSink(&sink, 2, 0, 1009, ""));

  CHECK(SLOT(CheckPageTextSlot, agent, 4)(agent, page, (int)strlen(page)) == 1);
  CHECK(SLOT(CheckPageTextSlot, agent, 4)(agent, "plain", 5) == 2);
  /* The same page gave 1 above; a length of 0 turns it into 3 whatever the text holds. */
  CHECK(SLOT(CheckPageTextSlot, agent, 4)(agent, page, 0) == 3);

  CHECK(SLOT(QueryShareSlot, agent, 6)(agent) == kSinkReturnBase + 1);
  CHECK(CheckSink(&sink, 3, 1, 1, "queried"));
  /* The query left its connection open. Closing it here forces the submit to open another, which
     makes three with the share link's own, the count the calling test expects. */
  SLOT(DisconnectSlot, agent, 8)(agent);

  CHECK(SLOT(SubmitShareSlot, agent, 7)(agent, "one", "two") == kSinkReturnBase + 2);
  CHECK(CheckSink(&sink, 4, 2, 1, "submitted"));

  /* Clearing the sink returns false, and the next query returns 4 without touching the old sink,
     so its count stays at 4. */
  CHECK(!SLOT(SetSinkSlot, agent, 3)(agent, NULL));
  CHECK(SLOT(QueryShareSlot, agent, 6)(agent) == 4);
  CHECK(sink.calls == 4);

  /* Slot 0 with flag 1 destroys and frees; slot 1 releases another agent. */
  SLOT(DeletingDestructorSlot, agent, 0)(agent, 1);
  second = create(baseDirectory);
  CHECK(second != NULL);
  SLOT(ReleaseSlot, second, 1)(second);
  return 1;
}
