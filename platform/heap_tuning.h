#pragma once

namespace qv {

// Lets the C allocator keep freed memory for reuse (up to 32 MB at the top of
// a heap; blocks under 8 MB come from the heap) instead of handing it back
// to the system at once. Lists the program reads again and again (the
// conversation list: 10,000 rows, three texts each, about 2 MB) then reuse
// what the last read freed: with glibc's adaptive limits, which stay near
// twice the last large block freed, the next read got its memory fresh from
// the system page by page, and those page faults cost more than the query.
// Called once at the start of main(), before any thread starts. Returns
// false where the C library has no such settings (its defaults stay).
bool tuneHeapForReuse();

} // namespace qv
