// What the command line needs of its process that each system does its own way.
#pragma once

namespace quarvel {

// From now on SIGINT, SIGTERM and SIGHUP first remove the temporary file of every
// OutputFile not yet committed, then end the process with the signal's usual status.
// A file-size limit no longer ends the process (SIGXFSZ is ignored): the write fails
// with EWriteError "File too large" instead. A signal the process was started with
// ignored (nohup's SIGHUP, SIGINT of a background job) stays ignored. Call once, before
// any other thread starts.
void RemoveTemporaryFilesOnSignals();

// True when standard error goes to a terminal, where progress may be shown.
bool StandardErrorIsTerminal();

} // namespace quarvel
