#pragma once

// Which sanitizer a test program is built with (g++ and clang say so
// differently), and whether memory figures mean anything in it.

#if defined(__SANITIZE_ADDRESS__)
#define PIXMOOR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIXMOOR_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef PIXMOOR_ADDRESS_SANITIZER
#define PIXMOOR_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__)
#define PIXMOOR_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PIXMOOR_THREAD_SANITIZER 1
#endif
#endif
#ifndef PIXMOOR_THREAD_SANITIZER
#define PIXMOOR_THREAD_SANITIZER 0
#endif

// 1 where a process's resident memory is the program's own. A sanitizer's
// shadow memory, quarantine and history count as the process's resident
// memory, so a memory bound says nothing there: such tests measure only in the
// builds without one.
#define PIXMOOR_MEASURES_MEMORY (!PIXMOOR_ADDRESS_SANITIZER && !PIXMOOR_THREAD_SANITIZER)
