// The shared dynamic vertex and index buffers: ring-lock sequences and the manager's slots.
#include <gtest/gtest.h>

#include <vector>

#include "DX8DynamicVertexIndexManager.h"
#include "recording_device.h"

namespace {

using testsupport::FakeIB;
using testsupport::FakeVB;
using testsupport::RecordingDevice;

// Appends lock with no-overwrite and discards lock with discard, both adding no-sys-lock; the
// steps below compare the flags the fakes record against these two values.
constexpr DWORD kAppend = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;  // 0x1800
constexpr DWORD kDiscard = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;     // 0x2800

// One step of a lock sequence; counts are in the buffer's own units (bytes or indices).
struct Step {
  // A kFrame step only calls FlushAtFrameStart and ignores the other fields. For a kLock step, ok
  // false means the lock must fail, and start and flags are then unused.
  enum Op { kLock, kFrame } op;
  DWORD count;
  bool ok;
  DWORD start;
  DWORD flags;
};

// Runs the same sequence on a vertex buffer (units of bytes) and on an index buffer (units of
// indices, locked as 2 bytes each), checking pointer, start, Direct3D lock range and flags.
template <typename Dynamic, typename Fake>
void RunSequence(RecordingDevice& device, Dynamic& buffer, Fake* fake, DWORD unitBytes, const std::vector<Step>& steps) {
  // Each step runs in order against the same buffer, so a step's expected start depends on every
  // lock before it.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i);
    if (s.op == Step::kFrame) {
      buffer.FlushAtFrameStart();
      continue;
    }
    // The fake's lock count is taken first, so the test can tell that a failed lock never reached
    // the Direct3D buffer.
    const std::size_t locksBefore = fake->locks.size();
    // The sentinel shows whether Lock writes start. A failed lock must reset it to 0, not leave it
    // as it was.
    DWORD start = 0xDEAD;
    void* data = buffer.Lock(s.count, start);
    if (!s.ok) {
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(start, 0u);
      EXPECT_EQ(fake->locks.size(), locksBefore);
      continue;
    }
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(start, s.start);
    // The pointer is the fake's storage plus the start in bytes. For example, an index lock
    // starting at 600 must point 1200 bytes in.
    EXPECT_EQ(static_cast<BYTE*>(data), fake->bytes.data() + s.start * unitBytes);
    ASSERT_EQ(fake->locks.size(), locksBefore + 1);
    // The Direct3D range is in bytes whatever the unit. For the index buffer, 300 indices at start
    // 600 must lock offset 1200 with size 600.
    EXPECT_EQ(fake->locks.back().offset, s.start * unitBytes);
    EXPECT_EQ(fake->locks.back().size, s.count * unitBytes);
    EXPECT_EQ(fake->locks.back().flags, s.flags);
    // m_bLocked is set only between a successful Lock and its Unlock, and Unlock must also release
    // the fake.
    EXPECT_TRUE(buffer.m_bLocked);
    buffer.Unlock();
    EXPECT_FALSE(buffer.m_bLocked);
    EXPECT_FALSE(fake->locked);
  }
}

// Capacity is 1000 units. Trace: 600 at 0 discards, because a new buffer starts flushed. 300 fits
// after it (600 + 300 = 900). 200 would end at 1100, so it wraps to 0. 800 at 200 ends exactly at
// 1000. The frame mark then forces a discard. A lock of 1000 takes the whole buffer, and a lock of
// 1001 fails without moving anything.
const std::vector<Step> kRingSteps = {
    {Step::kLock, 600, true, 0, kDiscard},    // first lock after construction discards
    {Step::kLock, 300, true, 600, kAppend},   // appends
    {Step::kLock, 200, true, 0, kDiscard},    // 900 + 200 > 1000: wraps to 0
    {Step::kLock, 800, true, 200, kAppend},   // exactly fills the rest
    {Step::kFrame, 0, false, 0, 0},
    {Step::kLock, 10, true, 0, kDiscard},     // a new frame discards even though it would fit
    {Step::kLock, 1000, true, 0, kDiscard},   // the whole buffer
    {Step::kLock, 1001, false, 0, 0},         // larger than the buffer
};

// The vertex buffer counts in bytes, so capacity 1000 means a 1000-byte buffer and a unit size of
// 1.
TEST(DynamicBuffers, VertexRingLockSequence) {
  RecordingDevice device;
  DX8DynamicVB vb(&device, 0x10, 1000u);
  ASSERT_EQ(device.vertexBuffers.size(), 1u);
  RunSequence(device, vb, device.vertexBuffers[0], 1, kRingSteps);
}

// The index buffer counts in 16-bit indices: 1000 indices make a 2000-byte Direct3D buffer and a
// unit size of 2.
TEST(DynamicBuffers, IndexRingLockSequenceCountsIndices) {
  RecordingDevice device;
  DX8DynamicIB ib(&device, 1000u);
  ASSERT_EQ(device.indexBuffers.size(), 1u);
  RunSequence(device, ib, device.indexBuffers[0], 2, kRingSteps);
}

// The usage 0x218 is the software-processing flag passed in (0x10), plus dynamic (0x200) and
// write-only (0x8) added by the buffer itself. Without the caller's flag the usage is 0x208, as
// seen below.
TEST(DynamicBuffers, CreationAndDescriptions) {
  RecordingDevice device;
  DX8DynamicVB vb(&device, D3DUSAGE_SOFTWAREPROCESSING, 1000u);
  ASSERT_EQ(device.vbCalls.size(), 1u);
  EXPECT_EQ(device.vbCalls[0].length, 1000u);
  EXPECT_EQ(device.vbCalls[0].usage, 0x218u);
  EXPECT_EQ(device.vbCalls[0].fvfOrFormat, static_cast<DWORD>(D3DFVF_XYZ));
  EXPECT_EQ(device.vbCalls[0].pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(vb.m_Desc.Format, D3DFMT_VERTEXDATA);
  EXPECT_EQ(vb.m_Desc.Type, D3DRTYPE_VERTEXBUFFER);
  EXPECT_EQ(vb.m_Desc.Usage, 0x218u);
  EXPECT_EQ(vb.m_Desc.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(vb.m_Desc.Size, 1000u);
  EXPECT_EQ(vb.m_Desc.FVF, static_cast<DWORD>(D3DFVF_XYZ));
  EXPECT_EQ(vb.m_dwCapacity, 1000u);
  EXPECT_EQ(vb.m_dwOffset, 0u);
  // The flush flag starts set, which is why the first lock after construction discards.
  EXPECT_TRUE(vb.m_bFlush);
  EXPECT_FALSE(vb.m_bLocked);

  // The capacity is given in indices and the Direct3D length in bytes: 90000 × 2 = 180000.
  DX8DynamicIB ib(&device, 90000u);
  ASSERT_EQ(device.ibCalls.size(), 1u);
  EXPECT_EQ(device.ibCalls[0].length, 180000u);
  EXPECT_EQ(device.ibCalls[0].usage, 0x208u);
  EXPECT_EQ(device.ibCalls[0].fvfOrFormat, static_cast<DWORD>(D3DFMT_INDEX16));
  EXPECT_EQ(ib.m_Desc.Format, D3DFMT_INDEX16);
  EXPECT_EQ(ib.m_Desc.Type, D3DRTYPE_INDEXBUFFER);
  EXPECT_EQ(ib.m_Desc.Usage, 0x208u);
  EXPECT_EQ(ib.m_Desc.Size, 180000u);
  EXPECT_EQ(ib.m_dwCapacity, 90000u);
  EXPECT_TRUE(ib.m_bFlush);
}

// After a successful 600-byte lock, a failed lock must leave the offset alone, so the next good
// lock starts at 600.
TEST(DynamicBuffers, FailuresGiveNullAndAdvanceNothing) {
  RecordingDevice device;
  DX8DynamicVB vb(&device, 0, 1000u);
  FakeVB* fake = device.vertexBuffers[0];
  DWORD start = 0;
  ASSERT_NE(vb.Lock(600, start), nullptr);
  vb.Unlock();

  // failLocks makes the fake refuse Lock, which exercises the failure path of the real buffer.
  fake->failLocks = true;
  start = 77;
  EXPECT_EQ(vb.Lock(100, start), nullptr);
  EXPECT_EQ(start, 0u);
  EXPECT_FALSE(vb.m_bLocked);
  // Unlock after a failed lock does not reach the buffer.
  vb.Unlock();
  // The unlock count stays at 1, which is the first lock's unlock, so Unlock is a no-op when
  // m_bLocked is false.
  EXPECT_EQ(fake->unlocks, 1);

  fake->failLocks = false;
  EXPECT_NE(vb.Lock(100, start), nullptr);
  EXPECT_EQ(start, 600u);
  vb.Unlock();

  // No buffer at all: creation failed quietly, every lock fails.
  device.failCreateBuffers = true;
  // When buffer creation fails, the wrapper is built with a null pointer. Lock then returns null
  // and start 0, and Unlock does nothing.
  DX8DynamicVB none(&device, 0, 1000u);
  DX8DynamicIB noneIB(&device, 1000u);
  EXPECT_EQ(none.m_pVB, nullptr);
  EXPECT_EQ(noneIB.m_pIB, nullptr);
  start = 5;
  EXPECT_EQ(none.Lock(10, start), nullptr);
  EXPECT_EQ(start, 0u);
  start = 5;
  EXPECT_EQ(noneIB.Lock(10, start), nullptr);
  EXPECT_EQ(start, 0u);
  none.Unlock();
  noneIB.Unlock();
}

// Each fake buffer holds one reference for the wrapper and one kept by RecordingDevice. Destroying
// the wrapper must drop exactly its own.
TEST(DynamicBuffers, BuffersAreReleasedWithTheirOwner) {
  RecordingDevice device;
  {
    DX8DynamicVB vb(&device, 0, 64u);
    DX8DynamicIB ib(&device, 64u);
    EXPECT_EQ(device.vertexBuffers[0]->refs, 2u);  // the owner's and the test device's
    EXPECT_EQ(device.indexBuffers[0]->refs, 2u);
  }
  EXPECT_EQ(device.vertexBuffers[0]->refs, 1u);
  EXPECT_EQ(device.indexBuffers[0]->refs, 1u);
}

// ---------------------------------------------------------------------------------------------
// Manager

class Manager : public testing::Test {
 protected:
  // As the engine builds it on restore.
  void Build(unsigned vertices = 50000, unsigned indices = 90000) {
    // Three slots are filled in order with strides 32, 20 and 56. Each vertex buffer is then sized
    // at vertices × stride bytes.
    manager.SetVertexInfoSize(3);
    ASSERT_EQ(manager.RegisterComponentSize(32), S_OK);
    ASSERT_EQ(manager.RegisterComponentSize(20), S_OK);
    ASSERT_EQ(manager.RegisterComponentSize(56), S_OK);
    manager.VBInitialization(&device, 0, vertices);
    manager.IBInitialization(&device, indices);
  }
  RecordingDevice device;
  CDX8DynamicVertexIndexManager manager;
};

// Strides that were never registered, such as 24 or 0, find no buffer.
TEST_F(Manager, BuildsOneBufferPerSizeAndFindsThemByStride) {
  Build();
  ASSERT_EQ(device.vbCalls.size(), 3u);
  EXPECT_EQ(device.vbCalls[0].length, 50000u * 32);
  EXPECT_EQ(device.vbCalls[1].length, 50000u * 20);
  EXPECT_EQ(device.vbCalls[2].length, 50000u * 56);
  // Usage 0 passed to VBInitialization still yields dynamic plus write-only (0x208).
  for (const auto& call : device.vbCalls) EXPECT_EQ(call.usage, 0x208u);
  ASSERT_EQ(device.ibCalls.size(), 1u);
  EXPECT_EQ(device.ibCalls[0].length, 180000u);

  const struct {
    DWORD stride;
    int slot;
  } cases[] = {{32, 0}, {20, 1}, {56, 2}, {24, -1}, {0, -1}};
  for (const auto& c : cases) {
    DX8DynamicVB* vb = manager.QueryDynamicVB(c.stride);
    if (c.slot < 0) {
      EXPECT_EQ(vb, nullptr) << c.stride;
    } else {
      ASSERT_NE(vb, nullptr) << c.stride;
      EXPECT_EQ(vb->m_pVB, device.vertexBuffers[c.slot]) << c.stride;
    }
  }
  ASSERT_NE(manager.m_pIB, nullptr);
  EXPECT_EQ(manager.m_pIB->m_pIB, device.indexBuffers[0]);
}

// Registering before SetVertexInfoSize has no slot to fill. With three slots, 32, 32 and 20 fill
// them, and 56 finds none left.
TEST_F(Manager, SlotsFillInOrderAndRunOut) {
  EXPECT_EQ(manager.RegisterComponentSize(32), E_FAIL);  // no slots yet
  manager.SetVertexInfoSize(3);
  EXPECT_EQ(manager.QueryDynamicVB(32), nullptr);
  EXPECT_EQ(manager.RegisterComponentSize(32), S_OK);
  EXPECT_EQ(manager.RegisterComponentSize(32), S_OK);  // a size registered twice takes two slots
  EXPECT_EQ(manager.RegisterComponentSize(20), S_OK);
  EXPECT_EQ(manager.RegisterComponentSize(56), E_FAIL);
  // Registered sizes alone give no buffer until VBInitialization creates one per slot.
  EXPECT_EQ(manager.QueryDynamicVB(32), nullptr);  // no buffers before VBInitialization
  manager.VBInitialization(&device, 0, 10);
  ASSERT_EQ(device.vertexBuffers.size(), 3u);
  // A duplicated stride resolves to its first slot. 20 lives in the third slot, so it maps to the
  // third buffer.
  EXPECT_EQ(manager.QueryDynamicVB(32)->m_pVB, device.vertexBuffers[0]);
  EXPECT_EQ(manager.QueryDynamicVB(20)->m_pVB, device.vertexBuffers[2]);
  EXPECT_EQ(manager.QueryDynamicVB(56), nullptr);
}

// Build(100, 100) gives the 32-byte buffer 3200 bytes, so a pair of 320-byte locks never fills it.
// The only reason for the discard in the second frame is FrameMove's flush.
TEST_F(Manager, FrameMoveMakesEveryBufferDiscardAtItsNextLock) {
  Build(100, 100);
  DX8DynamicVB* vb32 = manager.QueryDynamicVB(32);
  DX8DynamicVB* vb20 = manager.QueryDynamicVB(20);
  DX8DynamicIB* ib = manager.m_pIB;
  DWORD start = 0;
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    manager.FrameMove();
    ASSERT_NE(vb32->Lock(320, start), nullptr);
    vb32->Unlock();
    EXPECT_EQ(device.vertexBuffers[0]->locks.back().flags, kDiscard);
    ASSERT_NE(vb32->Lock(320, start), nullptr);
    vb32->Unlock();
    // The second lock in the same frame appends right after the first: 0 + 320.
    EXPECT_EQ(start, 320u);
    EXPECT_EQ(device.vertexBuffers[0]->locks.back().flags, kAppend);
    ASSERT_NE(vb20->Lock(20, start), nullptr);
    vb20->Unlock();
    EXPECT_EQ(device.vertexBuffers[1]->locks.back().flags, kDiscard);
    ASSERT_NE(ib->Lock(6, start), nullptr);
    ib->Unlock();
    EXPECT_EQ(device.indexBuffers[0]->locks.back().flags, kDiscard);
  }
}

// The 10-vertex build below creates three vertex buffers at indices 0–2 and one index buffer.
// Building again appends new ones after them.
TEST_F(Manager, RebuildingFreesWhatItReplaces) {
  // FrameMove on a manager whose restore never got as far as its buffers must not crash.
  manager.FrameMove();
  // Slots now exist but no buffers do, and FrameMove must cope with that too.
  manager.SetVertexInfoSize(2);
  manager.FrameMove();
  Build(10, 10);
  manager.FrameMove();
  std::vector<FakeVB*> first = device.vertexBuffers;
  FakeIB* firstIB = device.indexBuffers[0];
  manager.VBInitialization(&device, 0, 10);
  manager.IBInitialization(&device, 10);
  // Calling VBInitialization and IBInitialization again releases the buffers they replace, so the
  // first set keeps only the test device's reference.
  for (FakeVB* vb : first) EXPECT_EQ(vb->refs, 1u);  // only the test device holds them now
  EXPECT_EQ(firstIB->refs, 1u);
  // Dropping the slots drops their buffers.
  manager.SetVertexInfoSize(1);
  // The second build's buffers start at index 3, and shrinking to one slot releases them all.
  for (std::size_t i = 3; i < device.vertexBuffers.size(); ++i) EXPECT_EQ(device.vertexBuffers[i]->refs, 1u);
  // After the shrink no lookup answers for stride 32, even though the first slot held it.
  EXPECT_EQ(manager.QueryDynamicVB(32), nullptr);
}

}  // namespace
