/*
 * Threads start on the process's session; UseHostSession repoints host and save together, with
 * nullptr restoring the process's.
 */
#include "host/host_session.h"

namespace {

HostSession processHost;

}  // namespace

thread_local constinit HostSession* currentHost = &processHost;
thread_local constinit SaveData* currentSave = &processHost.save;

void UseHostSession(HostSession* host) {
    currentHost = host != nullptr ? host : &processHost;
    currentSave = &currentHost->save;
}
