// Video for Windows AVI-file functions: reading streams (decoded frames, PCM sound) and writing
// AVI files with a chosen compressor, over FFmpeg. The compressor choice that AVISaveOptions
// asks for comes from a hook the program's dialog installs; without one a default codec of
// this FFmpeg is taken.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dshow/strmif.h"
#include "dsound/mmsystem.h"

#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define streamtypeAUDIO mmioFOURCC('a', 'u', 'd', 's')
#define comptypeDIB mmioFOURCC('D', 'I', 'B', ' ')

#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_NONE 0x0040
#define OF_CREATE 0x1000

#define AVIIF_KEYFRAME 0x00000010
#define AVISTREAMREAD_CONVENIENT (-1)

#define FIND_NEXT 0x00000001
#define FIND_PREV 0x00000004
#define FIND_FROM_START 0x00000008
#define FIND_KEY 0x00000010
#define FIND_ANY 0x00000020

#define ICMF_CHOOSE_KEYFRAME 0x0001
#define ICMF_CHOOSE_DATARATE 0x0002
#define AVICOMPRESSF_INTERLEAVE 0x00000001
#define AVICOMPRESSF_DATARATE 0x00000002
#define AVICOMPRESSF_KEYFRAMES 0x00000004
#define AVICOMPRESSF_VALID 0x00000008

#define AVIERR_OK 0
#define MAKE_AVIERR(error) MakeHResult(0x80044000u + (error))
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_INTERNAL MAKE_AVIERR(104)
#define AVIERR_BADFLAGS MAKE_AVIERR(105)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEWRITE MAKE_AVIERR(110)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_COMPRESSOR MAKE_AVIERR(112)
#define AVIERR_NOCOMPRESSOR MAKE_AVIERR(113)
#define AVIERR_READONLY MAKE_AVIERR(114)
#define AVIERR_NODATA MAKE_AVIERR(115)
#define AVIERR_BUFFERTOOSMALL MAKE_AVIERR(116)
#define AVIERR_USERABORT MAKE_AVIERR(198)
#define AVIERR_ERROR MAKE_AVIERR(199)

struct AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;  // dwRate / dwScale = samples a second
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
};

struct AVIFILEINFOA {
  DWORD dwMaxBytesPerSec;
  DWORD dwFlags;
  DWORD dwCaps;
  DWORD dwStreams;
  DWORD dwSuggestedBufferSize;
  DWORD dwWidth;
  DWORD dwHeight;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwLength;
  DWORD dwEditCount;
  char szFileType[64];
};

struct AVICOMPRESSOPTIONS {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;  // 0..10000
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  LPVOID lpFormat;
  DWORD cbFormat;
  LPVOID lpParms;
  DWORD cbParms;
  DWORD dwInterleaveEvery;
};
using LPAVICOMPRESSOPTIONS = AVICOMPRESSOPTIONS*;

struct IAVIFile : IUnknown {};
struct IAVIStream : IUnknown {};
struct IGetFrame : IUnknown {};
using PAVIFILE = IAVIFile*;
using PAVISTREAM = IAVIStream*;
using PGETFRAME = IGetFrame*;

void AVIFileInit();
void AVIFileExit();
// A file that cannot be created for writing (AVIERR_FILEOPEN) leaves the system's reason in errno.
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR path, UINT mode, CLSID* handler);
ULONG AVIFileAddRef(PAVIFILE file);
ULONG AVIFileRelease(PAVIFILE file);
// Not of Video for Windows: finishes a file opened for writing now, as its last release would,
// and says whether it was stored: 0, or the system's reason (the new file is then removed and
// an earlier file of that name is untouched). A file whose streams never got their formats
// stores nothing and returns 0. Later calls return the same; release the file afterwards.
int AVIFileFinish(PAVIFILE file);
HRESULT AVIFileInfoA(PAVIFILE file, AVIFILEINFOA* info, LONG size);
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD fccType, LONG param);
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, AVISTREAMINFOA* info);
HRESULT AVIStreamOpenFromFileA(PAVISTREAM* stream, LPCSTR path, DWORD fccType, LONG param, UINT mode, CLSID* handler);
ULONG AVIStreamAddRef(PAVISTREAM stream);
ULONG AVIStreamRelease(PAVISTREAM stream);
LONG AVIStreamStart(PAVISTREAM stream);
LONG AVIStreamLength(PAVISTREAM stream);
HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size);
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG pos, LPVOID format, LONG* size);
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG pos, LPVOID format, LONG size);
// Sound streams read as PCM; `start` and the counts are in samples (blocks).
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                      LONG* samplesRead);
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten);
LONG AVIStreamFindSample(PAVISTREAM stream, LONG pos, LONG flags);
// Milliseconds of a sample number and back.
LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample);
LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG milliseconds);
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options, CLSID* handler);
// Frames of a video stream as packed 24-bit DIBs (header, then bottom-up pixels).
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted);
LPVOID AVIStreamGetFrame(PGETFRAME frames, LONG pos);
HRESULT AVIStreamGetFrameClose(PGETFRAME frames);

// Asks for the compressor of each stream: TRUE when chosen, FALSE when cancelled. The options
// are filled by the installed hook, or with the default compressor when there is none.
BOOL AVISaveOptions(HWND window, UINT flags, int streams, PAVISTREAM* stream, LPAVICOMPRESSOPTIONS* options);
HRESULT AVISaveOptionsFree(int streams, LPAVICOMPRESSOPTIONS* options);

// The compressor dialog's seam: fills `options` (fccHandler, dwQuality, dwKeyFrameEvery, ...)
// for one video stream and returns TRUE, or FALSE for cancel. An empty function removes it.
using AVISaveOptionsHook = std::function<BOOL(HWND window, UINT flags, AVICOMPRESSOPTIONS* options)>;
void SetAVISaveOptionsHook(AVISaveOptionsHook hook);

struct AVICompressorInfo {
  DWORD fccHandler;
  std::string name;  // UTF-8
};
// The compressors this build can write, the uncompressed one ("DIB ") first.
std::vector<AVICompressorInfo> AVIGetCompressors();
// The compressor taken without a hook: MJPEG, else FFV1, else uncompressed.
DWORD AVIDefaultCompressor();
