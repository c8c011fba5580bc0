// The state-change types that the module acts on in VLongCnnListener::OnStateChanged; every other
// type is the host's own and is only relayed to the client's VLongCnnEvtCallback::OnStateChanged.
//
// Rule: these are names for values fixed at the binary boundary, not new values. They have
// internal linkage (no symbol is exported) and never change.
/// @file
/// The state-change types that the module acts on in VLongCnnListener::OnStateChanged.
#ifndef CONTRACTS_LONG_CNN_STATE_H_
#define CONTRACTS_LONG_CNN_STATE_H_

#include <cstdint>

/// Type 1: the instance has a new handle and id. The client's OnStateChanged receives them, and
/// every later call the module makes for the instance (its close notification, the teardown's
/// Stop and DetachListener) carries them; the key stays as it was.
constexpr uint32_t kLongCnnStateNewHandle = 1;

/// Type 2: a query. The client's VLongCnnEvtCallback::OnQuery answers it, with the event's handle
/// and id, and its answer goes back to the host; the client's OnStateChanged is not called and
/// nothing about the instance changes.
constexpr uint32_t kLongCnnStateQuery = 2;

/// Type 4: the connection is gone. The client's OnStateChanged hears it first, then the service
/// drops the instance from its registry (once, however often it is reported). The instance still
/// lives, and relays both ways, until the host lets go of it.
constexpr uint32_t kLongCnnStateClosed = 4;

#endif  // CONTRACTS_LONG_CNN_STATE_H_
