#pragma once
#include "check/log_sink.h"
#include <cstdint>

// Turns a result code into its result line (one line, always) and the verdict: 0 passed, 1 failed.
int16_t Result_Msg(int16_t code, LogSink& log);
// The result line of the code, as Result_Msg writes it.
QString Result_Line(int16_t code);
