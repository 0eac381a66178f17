#pragma once
// The AddressSanitizer options a test or fuzz replay program starts with, whoever runs it (ctest,
// a shell, a debugger); ASAN_OPTIONS still overrides each. The leak check at a program's end does
// not follow the dynamic thread-local blocks of the libraries it loaded: with the model libraries
// loaded it sometimes read a block's bounds wrong and its own scan crashed ("Tracer caught signal
// 11"), failing a test that had passed. The text comes from the build (QUILLET_ASAN_OPTIONS in
// cmake/Quillet.cmake), the same list ctest gives every test. Include this in one source of a program.
#ifndef QUILLET_ASAN_OPTIONS
#error "QUILLET_ASAN_OPTIONS comes from the build"
#endif
extern "C" const char* __asan_default_options() { return QUILLET_ASAN_OPTIONS; }
