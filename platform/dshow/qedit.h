// The sample grabber and the media detector.
#pragma once

#include "dshow/strmif.h"

// Per-sample callback of a sample grabber; SetCallback's which argument chooses whether SampleCB
// or BufferCB is called.
struct ISampleGrabberCB : IUnknown {
  virtual HRESULT SampleCB(double sampleTime, IMediaSample* sample) = 0;
  virtual HRESULT BufferCB(double sampleTime, BYTE* buffer, LONG length) = 0;
};

// Grabber filter interface; the media detector calls SetMediaType with RGB24 video before
// connecting it.
struct ISampleGrabber : IUnknown {
  virtual HRESULT SetOneShot(BOOL oneShot) = 0;
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT SetBufferSamples(BOOL buffer) = 0;
  virtual HRESULT GetCurrentBuffer(LONG* bufferSize, LONG* buffer) = 0;
  virtual HRESULT GetCurrentSample(IMediaSample** sample) = 0;
  // which: 0 SampleCB, 1 BufferCB.
  virtual HRESULT SetCallback(ISampleGrabberCB* callback, LONG which) = 0;
};

// Media detector interface; put_Filename must come first, since the stream getters fail without an
// opened file, and EnterBitmapGrabMode must precede get_Filter and GetSampleGrabber.
struct IMediaDet : IUnknown {
  virtual HRESULT get_Filter(IUnknown** filter) = 0;
  virtual HRESULT put_Filter(IUnknown* filter) = 0;
  virtual HRESULT get_OutputStreams(LONG* count) = 0;
  virtual HRESULT get_CurrentStream(LONG* stream) = 0;
  virtual HRESULT put_CurrentStream(LONG stream) = 0;
  virtual HRESULT get_StreamType(GUID* type) = 0;
  virtual HRESULT get_StreamTypeB(BSTR* type) = 0;
  virtual HRESULT get_StreamLength(double* seconds) = 0;
  virtual HRESULT get_Filename(BSTR* name) = 0;
  virtual HRESULT put_Filename(BSTR name) = 0;
  virtual HRESULT GetBitmapBits(double time, LONG* bufferSize, char* buffer, LONG width, LONG height) = 0;
  virtual HRESULT WriteBitmapBits(double time, LONG width, LONG height, BSTR file) = 0;
  virtual HRESULT get_StreamMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT GetSampleGrabber(ISampleGrabber** grabber) = 0;
  virtual HRESULT get_FrameRate(double* rate) = 0;
  // Builds source -> sample grabber (RGB24) -> null renderer for the current stream.
  virtual HRESULT EnterBitmapGrabMode(double seconds) = 0;
};
