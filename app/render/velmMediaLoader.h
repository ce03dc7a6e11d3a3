// Media made ready away from the frame and from the UI thread. A load is a preparation that a
// worker thread runs (reading, decoding, opening, parsing; the device locks itself per call)
// and whose result the UI thread then adopts into the engine's tables, as a queued call.
//
// Loads are kept by key (a media slot): a newer load of a key supersedes an older one, queued
// or running, and a result that is no longer its key's newest is released, never adopted. What
// a load holds belongs to the loader until it is adopted: a load that is cancelled, superseded
// or left when the loader goes is released, whatever it made.
//
// Only the UI thread calls the loader; the workers touch nothing but what their preparation
// makes.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "win/workstop.h"

class velmMediaLoader {
 public:
  // What a preparation made; released with whatever it holds when it is not adopted.
  class Result {
   public:
    virtual ~Result() = default;
    // The device was lost while it was made: the loader holds back (as suspended) and makes it
    // again once resumed, when the device is back.
    virtual bool DeviceWasLost() const { return false; }
  };
  // Runs on a worker and touches no engine state. stop asks it to give up early; it is the
  // worker's work stop too (win/workstop.h), which the readers underneath look at between their
  // pieces. What it returns once stopped is released.
  using Prepare = std::function<std::unique_ptr<Result>(std::stop_token stop)>;
  // Runs on the UI thread with the result of a key's newest load.
  using Adopt = std::function<void(int key, std::unique_ptr<Result> result)>;
  // Called on the worker when a preparation is made, with what it made, before that is handed
  // over (tests keep loads from finishing with it). It may wait, but returns once stop is
  // requested.
  using Gate = std::function<void(const Result& made, std::stop_token stop)>;
  // Called on the worker at every point where a preparation looks at its stop, with the point's
  // name (a band of a decode, a mip level, ...), before the stop is looked at (tests hold a load
  // there). It may wait, but returns once stop is requested.
  using PieceGate = win::WorkStopHook;

  // Made on the UI thread, which the results are handed to. `workers` loads are made at a time;
  // a load that was superseded or cancelled and is still giving up does not count, so that the
  // loads after it start at once, on a spare thread.
  velmMediaLoader(int workers, Adopt adopt);
  // Cancels every load, waits for the running ones and releases what they made.
  ~velmMediaLoader();
  velmMediaLoader(const velmMediaLoader&) = delete;
  velmMediaLoader& operator=(const velmMediaLoader&) = delete;

  // A new load of key, superseding the one in hand.
  void Start(int key, Prepare prepare);
  // The key's load in hand is superseded by none.
  void Cancel(int key);
  // Every load is superseded; with wait, the running preparations have ended (and what they
  // made is released) on return.
  void CancelAll(bool wait);
  // No load queued, running or waiting for the UI thread.
  bool IsIdle() const;
  // Hands the finished results to adopt (UI thread). The loader's queued call does it; a wait
  // does it too.
  void Deliver();
  // Until every load has been adopted or has failed (UI thread). Loads held back by Suspend
  // are not waited for.
  void WaitAll();
  // No preparation runs until Resume: the running ones are stopped and, like the finished ones
  // not yet adopted, start again after Resume, so the loader holds nothing made (a device reset
  // must find no object of its default pool alive).
  void Suspend();
  void Resume();

  // The test hooks every worker calls (empty: none).
  static void SetGate(Gate gate);
  static void SetPieceGate(PieceGate gate);

 private:
  class Mailbox;
  struct Job {
    int key = 0;
    unsigned generation = 0;
    Prepare prepare;
    std::stop_source stop;
  };
  struct Done {
    std::shared_ptr<Job> job;
    std::unique_ptr<Result> result;
  };

  void Work();
  bool IsCurrent(const Job& job) const { return m_generation.at(job.key) == job.generation; }
  // A worker may take the next queued load.
  bool MayStart() const;
  // Supersedes the key's load; what a finished one made goes into released.
  void Supersede(int key, std::vector<std::unique_ptr<Result>>& released);

  Adopt m_adopt;
  std::unique_ptr<Mailbox> m_pMailbox;
  mutable std::mutex m_lock;
  std::condition_variable m_wake;     // workers: a job is queued, or they are to end
  std::condition_variable m_changed;  // the UI thread: a job ended
  std::deque<std::shared_ptr<Job>> m_queue;
  std::vector<std::shared_ptr<Job>> m_running;
  std::vector<Done> m_done;
  std::map<int, unsigned> m_generation;
  bool m_bSuspended = false;
  bool m_bQuit = false;
  bool m_bDeliverPosted = false;
  int m_iWorkers = 1;  // loads made at a time, not counting those giving up
  std::vector<std::jthread> m_workers;
};
