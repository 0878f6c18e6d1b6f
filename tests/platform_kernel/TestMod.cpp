// SPDX-License-Identifier: Apache-2.0
// A tiny shared library for the dynamic-loading tests; copies built into
// other folders answer another number, so a test sees which one was loaded.
#ifndef PRESSLET_TESTMOD_ANSWER
#define PRESSLET_TESTMOD_ANSWER 42
#endif

extern "C" int PressletTestModAnswer()
{
    return PRESSLET_TESTMOD_ANSWER;
}
