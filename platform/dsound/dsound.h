// DirectSound capture, stood in for by SDL audio capture (or a back end a test installs, see
// dsound/capture_backend.h). Names, structures and values are DirectSound's.
#pragma once

#include "dsound/mmsystem.h"
#include "win/types.h"

#ifndef CALLBACK
#define CALLBACK
#endif

using LPGUID = GUID*;
using LPCGUID = const GUID*;

#define _FACDS 0x878
#define MAKE_DSHRESULT(code) MAKE_HRESULT(1, _FACDS, code)

#define DS_OK S_OK
#define DSERR_ALLOCATED MAKE_DSHRESULT(10)
#define DSERR_CONTROLUNAVAIL MAKE_DSHRESULT(30)
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL MAKE_DSHRESULT(50)
#define DSERR_GENERIC E_FAIL
#define DSERR_PRIOLEVELNEEDED MAKE_DSHRESULT(70)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT MAKE_DSHRESULT(100)
#define DSERR_UNSUPPORTED E_NOTIMPL
#define DSERR_NODRIVER MAKE_DSHRESULT(120)
#define DSERR_ALREADYINITIALIZED MAKE_DSHRESULT(130)
#define DSERR_NOAGGREGATION MakeHResult(0x80040110u)
#define DSERR_BUFFERLOST MAKE_DSHRESULT(150)
#define DSERR_OTHERAPPHASPRIO MAKE_DSHRESULT(160)
#define DSERR_UNINITIALIZED MAKE_DSHRESULT(170)
#define DSERR_NOINTERFACE E_NOINTERFACE
#define DSERR_ACCESSDENIED E_ACCESSDENIED
#define DSERR_BUFFERTOOSMALL MAKE_DSHRESULT(180)

#define DSCCAPS_EMULDRIVER 0x00000020u
#define DSCBCAPS_WAVEMAPPED 0x80000000u
#define DSCBLOCK_ENTIREBUFFER 0x00000001u
#define DSCBSTATUS_CAPTURING 0x00000001u
#define DSCBSTATUS_LOOPING 0x00000002u
#define DSCBSTART_LOOPING 0x00000001u
#define DSBPN_OFFSETSTOP 0xFFFFFFFFu
#define DSBSIZE_MIN 4u
#define DSBSIZE_MAX 0x0FFFFFFFu

struct DSCCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFormats;
  DWORD dwChannels;
};
using LPDSCCAPS = DSCCAPS*;

struct DSCBCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
};
using LPDSCBCAPS = DSCBCAPS*;

struct DSCBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;
};
using LPCDSCBUFFERDESC = const DSCBUFFERDESC*;

struct DSBPOSITIONNOTIFY {
  DWORD dwOffset;
  HANDLE hEventNotify;
};
using LPCDSBPOSITIONNOTIFY = const DSBPOSITIONNOTIFY*;

extern const GUID IID_IDirectSoundCapture;        // {B0210781-89CD-11D0-AF08-00A0C925CD16}
extern const GUID IID_IDirectSoundCaptureBuffer;  // {B0210782-89CD-11D0-AF08-00A0C925CD16}
extern const GUID IID_IDirectSoundNotify;         // {B0210783-89CD-11D0-AF08-00A0C925CD16}
extern const GUID DSDEVID_DefaultCapture;         // {DEF00001-9C6D-47ED-AAF1-4DDA8F2B5C03}
extern const GUID DSDEVID_DefaultVoiceCapture;    // {DEF00003-9C6D-47ED-AAF1-4DDA8F2B5C03}

struct IDirectSoundCaptureBuffer : IUnknown {
  virtual HRESULT GetCaps(LPDSCBCAPS caps) = 0;
  // Capture cursor: how far the device has written; read cursor: up to where data is complete.
  virtual HRESULT GetCurrentPosition(LPDWORD capturePosition, LPDWORD readPosition) = 0;
  virtual HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) = 0;
  virtual HRESULT GetStatus(LPDWORD status) = 0;
  virtual HRESULT Initialize(IUnknown* capture, LPCDSCBUFFERDESC desc) = 0;
  // A region running past the end continues at the start: the second pointer and length.
  virtual HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audioPtr1, LPDWORD audioBytes1,
                       LPVOID* audioPtr2, LPDWORD audioBytes2, DWORD flags) = 0;
  // Starting a stopped buffer begins again at offset 0.
  virtual HRESULT Start(DWORD flags) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Unlock(LPVOID audioPtr1, DWORD audioBytes1, LPVOID audioPtr2,
                         DWORD audioBytes2) = 0;
};
using LPDIRECTSOUNDCAPTUREBUFFER = IDirectSoundCaptureBuffer*;

struct IDirectSoundCapture : IUnknown {
  virtual HRESULT CreateCaptureBuffer(LPCDSCBUFFERDESC desc, IDirectSoundCaptureBuffer** buffer,
                                      IUnknown* outer) = 0;
  virtual HRESULT GetCaps(LPDSCCAPS caps) = 0;
  virtual HRESULT Initialize(LPCGUID device) = 0;
};
using LPDIRECTSOUNDCAPTURE = IDirectSoundCapture*;

struct IDirectSoundNotify : IUnknown {
  // The buffer must be stopped; each event is set when the capture cursor passes its offset
  // (DSBPN_OFFSETSTOP: when capture stops).
  virtual HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) = 0;
};
using LPDIRECTSOUNDNOTIFY = IDirectSoundNotify*;

using LPDSENUMCALLBACKA = BOOL(CALLBACK*)(LPGUID guid, LPCSTR description, LPCSTR module,
                                          LPVOID context);

// Lists the primary capture device (null GUID) and then every capture device; the GUID
// pointers stay valid for the life of the process. No device, or no sound system: no entry.
HRESULT DirectSoundCaptureEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context);
#define DirectSoundCaptureEnumerate DirectSoundCaptureEnumerateA
// Null GUID or a default-device id: the system's default capture device.
HRESULT DirectSoundCaptureCreate(LPCGUID device, LPDIRECTSOUNDCAPTURE* capture, IUnknown* outer);
