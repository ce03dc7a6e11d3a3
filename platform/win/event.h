// Win32 event objects for threads of one process: auto- and manual-reset events, waits with a
// time-out, and CloseHandle. Only unnamed events exist here; a name is refused, since a named
// event would be expected to be shared with other processes.
#pragma once

#include "win/types.h"

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif
#define WAIT_OBJECT_0 ((DWORD)0x00000000u)
#define WAIT_ABANDONED_0 ((DWORD)0x00000080u)
#define WAIT_TIMEOUT ((DWORD)0x00000102u)
#define WAIT_FAILED ((DWORD)0xFFFFFFFFu)
#define MAXIMUM_WAIT_OBJECTS 64

struct SECURITY_ATTRIBUTES;

// Returns null on failure (a non-empty name).
HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState,
                    LPCSTR name);
#define CreateEvent CreateEventA
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED for a handle that is not a live event (also when
// the event is closed during the wait).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Any: WAIT_OBJECT_0 + the lowest signalled index; all: WAIT_OBJECT_0 once every one is
// signalled at the same moment. Auto-reset events that end the wait are reset by it.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                             DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);
