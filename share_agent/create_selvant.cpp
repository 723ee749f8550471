/*
 * Allocates the agent on the heap, where its own Release later deletes it.
 */
#include <new>

#include "selvant_agent.h"

extern "C" ISelvant* CreateSelvant(const char* baseDirectory) {
  CSelvant* agent = new (std::nothrow) CSelvant(baseDirectory);
  if (agent == nullptr) return nullptr;
  agent->Init();
  return agent;
}
