#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Calls ACall(AContext) and returns its result. When the call raises an exception of the
// RPC runtime (a server that is absent, ends or breaks the connection), the exception
// ends at this call, which then returns the exception's code, an RPC status. Exceptions
// that mean a broken process (access violations, stack overflow, ...) are not taken.
unsigned long RpcGuardedCall(unsigned long (*ACall)(void* AContext), void* AContext);

#ifdef __cplusplus
}
#endif
