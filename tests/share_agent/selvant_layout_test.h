/* The plain-C caller of the agent's slots. */
#ifndef SELVANT_LAYOUT_TEST_H
#define SELVANT_LAYOUT_TEST_H

#ifdef __cplusplus
extern "C" {
#endif

/* Returns 1 when every slot behaved; otherwise 0 with the failed check in
 * `failure`. */
int RunSelvantSlotChecks(const char* baseDirectory, const char* expectedLink, char* failure,
                         int failureCapacity);

#ifdef __cplusplus
}
#endif

#endif
