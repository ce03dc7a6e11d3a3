#pragma once

namespace win {

// The GL driver allocates and clears a large texture's storage itself, a page at a time; in 4 KiB
// pages an 8192 x 8192 texture costs seconds of page faults, in the kernel's huge pages a few tens
// of milliseconds. glibc gives its large blocks huge pages only when told so before the process
// starts, so the process starts itself again, once, with that setting added. Nothing happens where
// the kernel has no transparent huge pages or the setting is already there; a failed restart goes on
// as it is.
void StartWithHugePageMemory();

}  // namespace win
