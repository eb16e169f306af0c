// The filter of RpcGuardedCall's exception scope, called by __C_specific_handler with the
// exception and the frame of RpcGuardedCall (its stack pointer after its prologue).
#include <windows.h>

#include <rpc.h>

LONG RpcGuardFilter(EXCEPTION_POINTERS* AException, void* AFrame);

LONG RpcGuardFilter(EXCEPTION_POINTERS* AException, void* AFrame) {
    const DWORD code = AException->ExceptionRecord->ExceptionCode;
    if (I_RpcExceptionFilter(code) != EXCEPTION_EXECUTE_HANDLER)
        return EXCEPTION_CONTINUE_SEARCH;
    *(volatile DWORD*)((char*)AFrame + 32) = code;
    return EXCEPTION_EXECUTE_HANDLER;
}
