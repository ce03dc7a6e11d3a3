#pragma once

namespace win {

// The GL driver allocates and clears a large texture's storage itself, a page at a time; in 4 KiB
// pages an 8192 x 8192 texture costs seconds of page faults, in the kernel's huge pages a few tens
// of milliseconds. glibc gives its large blocks huge pages only when told so before the process
// starts, so the process starts itself again, once, from its own file (so it keeps its name), with
// that setting added to whatever tunables the caller gave. Nothing happens where the kernel has no
// transparent huge pages or a glibc.malloc.hugetlb setting is already there (the caller's own, or
// the first start's); a failed restart goes on as it is.
void StartWithHugePageMemory();

}  // namespace win
