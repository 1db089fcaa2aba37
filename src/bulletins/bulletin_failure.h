// A bulletin or web page that could not be written. It is logged; a run without a caller (the
// nightly "/REPORT" event) also says so on standard error, where the one who runs the event
// reads it.
#pragma once

namespace kx {

// Logs "[<tag>] Cannot <doing> file [<fileName>]." and, in a run without a caller, writes
// "kultivax: cannot <doing> the bulletin <fileName> (<reason>)" on standard error.
void BulletinFailed(const char* tag, const char* doing, const char* fileName);

}  // namespace kx
