#pragma once
// Whether this is a fuzz build. A fuzzer's inputs are a few KiB, so there the members go to the
// threads one at a time and a bzip2 member of any size is decoded a block per thread: the
// parallel paths see the inputs too.

namespace arc {

#ifdef TESSARINE_FUZZING
inline constexpr bool kFuzzing = true;
#else
inline constexpr bool kFuzzing = false;
#endif

} // namespace arc
