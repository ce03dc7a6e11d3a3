// Sleeping, the monotonic clocks and local time, with the Win32 names the program calls.
#pragma once

#include "win/types.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD milliseconds);

// The performance counter runs on the monotonic clock at 10 MHz (Windows' usual rate); both
// calls always succeed.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Milliseconds of the monotonic clock; they wrap after 49.7 days, as on Windows.
DWORD timeGetTime();
DWORD GetTickCount();

void GetLocalTime(SYSTEMTIME* time);
