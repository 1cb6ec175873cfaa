#pragma once
// How a library hands the members it decodes to its caller, so that the caller can check an
// archive inside an archive without anything being extracted: the C interface of two calls of
// our own beside the five (each optional; the binding does without them):
//
//   int16_t SetMemberTap(const ArcMemberTap* tap)   (UnLhaSetMemberTap, UnZipSetMemberTap, ...)
//     From now on the test command offers every member it decodes to `tap` (nullptr: to nobody,
//     as before). Returns 1.
//   int16_t TestMemory(const uint8_t* data, uint64_t size, int16_t mode, int16_t threads,
//                      const ArcMemberTap* tap, char* output, int16_t outputSize)
//     mode 0: 1 when the bytes (the first bytes of a member will do) begin with a header of the
//     format as its search for an archive takes one at a file's start, 2 when they begin with a
//     program (a self-extractor's, perhaps), 0 otherwise.
//     mode 1: tests the archive held in the bytes as the test command tests a file, on up to
//     `threads` threads, offering its own members to `tap` (nullptr: to nobody), with the test
//     command's result code and report; 0x801B where the bytes hold no archive of the format.
//
// A member is offered in three steps, from the thread that decodes it:
//   start  before it is decoded, with the size its header declares: 0 decode it; 1 leave it
//          undecoded, a limit of the caller was reached: it counts as a skipped member, and the
//          caller's `why` is its record in the report ("warning reason=ID arg=...", the record
//          form of report.h).
//   lead   its first kArcTapLead decoded bytes (all of a shorter member): a handle to be given
//          all of its bytes, or nullptr (not wanted: nothing more is offered).
//   write  for a handle: every decoded byte in order, the lead first; 0: the caller takes no
//          more (the member is still decoded and checked).
//   end    for a handle, once the member is decoded: `sound` says its length and CRC matched,
//          `threads` is the threads it may use.
//          0: nothing to add; above 0: that many members inside it were skipped (the lines of
//          "warning" records of `why` say why: each goes to the report); below 0: a library's
//          result code for what inside it failed, `why` its "fail" record. A record of `why`
//          gives the way down (holds=, inner=) below the member it is for, which the library
//          names. The handle is then given up.
// The calls come from any thread of the test, several at once.

#include <stddef.h>
#include <stdint.h>

extern "C" {

enum { kArcTapLead = 64 };

struct ArcMemberTap {
    void* context;
    int16_t (*start)(void* context, uint64_t declaredSize, char* why, int16_t whySize);
    void* (*lead)(void* context, const uint8_t* bytes, size_t len, uint64_t declaredSize);
    int (*write)(void* handle, const uint8_t* data, size_t len);
    int16_t (*end)(void* handle, int sound, int16_t threads, char* why, int16_t whySize);
};

using ArcSetMemberTap = int16_t (*)(const ArcMemberTap* tap);
using ArcTestMemory = int16_t (*)(const uint8_t* data, uint64_t size, int16_t mode, int16_t threads,
                                  const ArcMemberTap* tap, char* output, int16_t outputSize);
}
