#include "velmMediaLoader.h"

#include <QObject>
#include <algorithm>

#include "velmUiCall.h"

namespace {

std::mutex g_gateLock;
velmMediaLoader::Gate g_gate;

velmMediaLoader::Gate CurrentGate() {
  std::lock_guard<std::mutex> lock(g_gateLock);
  return g_gate;
}

}  // namespace

// Receives the workers' queued calls on the UI thread; calls left when it goes are dropped.
class velmMediaLoader::Mailbox : public QObject {
 protected:
  void customEvent(QEvent* event) override {
    if (!velmUiCall::Run(event)) QObject::customEvent(event);
  }
};

void velmMediaLoader::SetGate(Gate gate) {
  std::lock_guard<std::mutex> lock(g_gateLock);
  g_gate = std::move(gate);
}

void velmMediaLoader::SetPieceGate(PieceGate gate) { win::SetWorkStopHook(std::move(gate)); }

velmMediaLoader::velmMediaLoader(int workers, Adopt adopt)
    : m_adopt(std::move(adopt)), m_pMailbox(std::make_unique<Mailbox>()), m_iWorkers(std::max(workers, 1)) {
  // As many spare threads, for the loads that start while superseded ones give up (a piece of
  // work that cannot be cut, such as a texture's storage, may take a while).
  for (int i = 0; i < 2 * m_iWorkers; ++i) m_workers.emplace_back([this] { Work(); });
}

velmMediaLoader::~velmMediaLoader() {
  CancelAll(true);
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bQuit = true;
  }
  m_wake.notify_all();
  m_workers.clear();  // joined: nothing posts to the mailbox any more
  m_pMailbox.reset();
}

void velmMediaLoader::Supersede(int key, std::vector<std::unique_ptr<Result>>& released) {
  ++m_generation[key];
  std::erase_if(m_queue, [key](const std::shared_ptr<Job>& job) { return job->key == key; });
  for (const std::shared_ptr<Job>& job : m_running)
    if (job->key == key) job->stop.request_stop();
  for (Done& done : m_done)
    if (done.job->key == key && done.result) released.push_back(std::move(done.result));
  std::erase_if(m_done, [key](const Done& done) { return done.job->key == key; });
}

void velmMediaLoader::Start(int key, Prepare prepare) {
  std::vector<std::unique_ptr<Result>> released;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    Supersede(key, released);
    auto job = std::make_shared<Job>();
    job->key = key;
    job->generation = m_generation[key];
    job->prepare = std::move(prepare);
    m_queue.push_back(std::move(job));
  }
  m_wake.notify_one();
}

void velmMediaLoader::Cancel(int key) {
  std::vector<std::unique_ptr<Result>> released;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    Supersede(key, released);
  }
  m_wake.notify_one();  // a load that waited for a worker may start
}

void velmMediaLoader::CancelAll(bool wait) {
  std::vector<std::unique_ptr<Result>> released;
  std::unique_lock<std::mutex> lock(m_lock);
  std::vector<int> keys;
  for (const auto& job : m_queue) keys.push_back(job->key);
  for (const auto& job : m_running) keys.push_back(job->key);
  for (const Done& done : m_done) keys.push_back(done.job->key);
  for (int key : keys) Supersede(key, released);
  // The workers release what the stopped preparations made.
  if (wait) m_changed.wait(lock, [this] { return m_running.empty(); });
}

bool velmMediaLoader::MayStart() const {
  if (m_bSuspended || m_queue.empty()) return false;
  const auto wanted = std::count_if(m_running.begin(), m_running.end(),
                                    [](const std::shared_ptr<Job>& job) { return !job->stop.stop_requested(); });
  return wanted < m_iWorkers;
}

bool velmMediaLoader::IsIdle() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_queue.empty() && m_running.empty() && m_done.empty();
}

void velmMediaLoader::Work() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_wake.wait(lock, [this] { return m_bQuit || MayStart(); });
    if (m_bQuit) return;
    std::shared_ptr<Job> job = m_queue.front();
    m_queue.pop_front();
    m_running.push_back(job);
    const std::stop_token stop = job->stop.get_token();
    lock.unlock();

    std::unique_ptr<Result> result;
    {
      // A load superseded, cancelled or suspended gives up within a band of its work.
      win::WorkStopScope scope(stop);
      result = job->prepare(stop);
    }
    if (const Gate gate = CurrentGate(); gate && result) gate(*result, stop);

    lock.lock();
    bool post = false;
    const bool lost = result && result->DeviceWasLost();
    const bool made = IsCurrent(*job) && !stop.stop_requested() && !lost;
    if (made) {
      m_done.push_back({job, std::move(result)});
      post = !m_bDeliverPosted;
      m_bDeliverPosted = true;
    }
    if (result || post) {
      // Released before the job counts as ended: a wait for the running loads finds nothing
      // they made left.
      lock.unlock();
      result.reset();
      if (post) velmUiCall::Post(m_pMailbox.get(), [this] { Deliver(); });
      lock.lock();
    }
    std::erase(m_running, job);
    if (!made && IsCurrent(*job)) {
      // Suspended, or the device went: made again once the loader resumes.
      job->stop = std::stop_source();
      m_queue.push_front(job);
      if (lost) m_bSuspended = true;
    }
    m_changed.notify_all();
  }
}

void velmMediaLoader::Deliver() {
  std::vector<Done> done;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bDeliverPosted = false;
    done.swap(m_done);
  }
  for (Done& d : done) {
    // Checked one by one: an adopt may wait in a message box, while a newer load of an earlier
    // key lands.
    bool current = false;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      current = IsCurrent(*d.job);
    }
    if (current && d.result)
      m_adopt(d.job->key, std::move(d.result));
    else
      d.result.reset();
  }
  m_changed.notify_all();
}

void velmMediaLoader::WaitAll() {
  for (;;) {
    Deliver();
    std::unique_lock<std::mutex> lock(m_lock);
    const auto settled = [this] { return m_running.empty() && (m_queue.empty() || m_bSuspended); };
    if (m_done.empty() && settled()) return;
    m_changed.wait(lock, [&] { return !m_done.empty() || settled(); });
  }
}

void velmMediaLoader::Suspend() {
  std::vector<std::unique_ptr<Result>> released;
  std::unique_lock<std::mutex> lock(m_lock);
  m_bSuspended = true;
  for (const std::shared_ptr<Job>& job : m_running) job->stop.request_stop();
  m_changed.wait(lock, [this] { return m_running.empty(); });
  // Finished but not adopted: made again after the resume, in the order they came.
  for (auto it = m_done.rbegin(); it != m_done.rend(); ++it) {
    released.push_back(std::move(it->result));
    if (IsCurrent(*it->job)) m_queue.push_front(it->job);
  }
  m_done.clear();
}

void velmMediaLoader::Resume() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bSuspended = false;
  }
  m_wake.notify_all();
}
